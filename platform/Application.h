// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QString>

namespace orvane {

// The application object: catches what escapes any handler or timer tick, turns the
// window system's quit into a normal end, and paces tool tips. Hints and message
// boxes show their text as plain text.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    // The program's title: the caption of the default error box. Not set as the
    // display name, which X11 would append to every window caption.
    static QString applicationTitle();

    bool notify(QObject *receiver, QEvent *event) override;
};

// The box in which an uncaught exception's message is shown: owned by the active
// window (if any), captioned with the application title, stop icon, one OK button.
void showDefaultErrorBox(const QString &message);

} // namespace orvane

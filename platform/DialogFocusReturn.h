// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWidget;

namespace orvane {

// Gives the keyboard focus back to the window a dialog belonged to once the
// dialog has gone. Left to Qt and the window manager it is a race: when a
// dialog closes a second one (the save dialog's overwrite question, then the
// save dialog) the window manager may hand the focus to a window that is just
// going, and then no window has it. Installed on the application object.
class DialogFocusReturn : public QObject
{
    Q_OBJECT
public:
    explicit DialogFocusReturn(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void returnFocus(QWidget *owner);
};

} // namespace orvane

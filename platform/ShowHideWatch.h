// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWidget;

namespace orvane {

// Tells when a window is shown and when it is hidden, which QWidget has no
// signals for. It belongs to the window it watches.
class ShowHideWatch : public QObject
{
    Q_OBJECT
public:
    explicit ShowHideWatch(QWidget *window);

Q_SIGNALS:
    void shown();
    void hidden();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace orvane

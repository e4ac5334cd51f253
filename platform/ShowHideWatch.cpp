// SPDX-License-Identifier: MIT
#include "ShowHideWatch.h"

#include <QEvent>
#include <QWidget>

namespace orvane {

ShowHideWatch::ShowHideWatch(QWidget *window)
    : QObject(window)
{
    window->installEventFilter(this);
}

bool ShowHideWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent()) {
        // A filter runs before the window handles the event itself, so the signals go out ahead of
        // its showEvent or hideEvent.
        if (event->type() == QEvent::Show)
            Q_EMIT shown();
        else if (event->type() == QEvent::Hide)
            Q_EMIT hidden();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvane

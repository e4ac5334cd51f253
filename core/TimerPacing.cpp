// SPDX-License-Identifier: MIT
#include "TimerPacing.h"

#include <QTimer>

#include <algorithm>

namespace orvane {

// Creates and configures precise timers whose interval is raised to minimumTimerInterval when less
// is requested; createTimer passes its new timer through setUpTimer.
int pacedInterval(int requestedMs)
{
    return std::max(minimumTimerInterval, requestedMs);
}

void setUpTimer(QTimer *timer, int requestedMs, bool running)
{
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(pacedInterval(requestedMs));
    if (running)
        timer->start();
    else
        timer->stop();
}

void startIfStopped(QTimer *timer)
{
    // Calling start() on an active QTimer restarts its interval, so repeated calls could keep
    // postponing the timeout.
    if (!timer->isActive())
        timer->start();
}

QTimer *createTimer(QObject *owner, const char *name, int requestedMs, bool running)
{
    auto *timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(name));
    setUpTimer(timer, requestedMs, running);
    return timer;
}

} // namespace orvane

/*
 * Sets a timer's interval, never below minimumTimerInterval, and starts or stops it.
 */
#include "TimerPacing.h"

#include <QTimer>

#include <algorithm>

namespace orvane {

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

// QTimer::start would begin a running timer's interval afresh, putting off its tick.
void startIfStopped(QTimer *timer)
{
    if (!timer->isActive())
        timer->start();
}

} // namespace orvane

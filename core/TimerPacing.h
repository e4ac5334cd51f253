// SPDX-License-Identifier: MIT
#pragma once

class QObject;
class QTimer;

namespace orvane {

// The platform never delivers timer ticks faster than every 10 ms, and an interval of 0
// would spin the event loop, so every requested interval is raised to at least 10 ms.
constexpr int minimumTimerInterval = 10;

int pacedInterval(int requestedMs);

// Precise type, paced interval, and started only when `running`.
void setUpTimer(QTimer *timer, int requestedMs, bool running);

// A timer owned by owner, named for tests to find, set up as above.
QTimer *createTimer(QObject *owner, const char *name, int requestedMs, bool running);

// QTimer::start() restarts a running timer; starting an animation that already runs
// must leave it going unchanged.
void startIfStopped(QTimer *timer);

} // namespace orvane

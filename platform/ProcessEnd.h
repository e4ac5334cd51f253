// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class QObject;

namespace orvane {

// Ends the process at once with `exitCode`: no event loop return, no destructors, no
// window teardown; the system reclaims the windows. Only a list being written to a
// file is finished first and the standard streams are flushed, so that nothing
// already written is lost or left half done.
void endProcess(int exitCode);

// Tests replace the real end: with a hook set, endProcess calls it and returns.
using ProcessEndHook = std::function<void(int)>;
void setProcessEndHook(ProcessEndHook hook);

// Log-off and shutdown: SIGTERM and SIGHUP end the program the normal way (exec()
// returns 0) without any fade. The signal only wakes the GUI thread; the notifier that
// reacts lives as a child of `context`. Where the GUI thread does not take it up
// within two seconds (stuck), an alarm ends the process with 0, once a list being
// written to a file is finished.
void installSessionEndHandlers(QObject *context);

// True once the session's end has begun (a termination signal or the application's
// quit); windows use it to close at once instead of fading out.
bool sessionEnding();

// Begins the normal end: marks the session as ending and leaves the event loop with 0.
// QCoreApplication::exit, not quit: quit would first send close events to the windows,
// and the main window answers those with its fade-out.
void beginSessionEnd();

} // namespace orvane

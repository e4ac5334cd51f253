// SPDX-License-Identifier: MIT
#include "ProcessEnd.h"

#include "FontListFile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane {

namespace {

ProcessEndHook &processEndHook()
{
    static ProcessEndHook hook;
    return hook;
}

volatile std::sig_atomic_t sessionEndSignalled = 0;
volatile std::sig_atomic_t stuckWatchArmed = 0;

// How long the GUI thread has to take up a termination signal before the
// handler of the alarm ends the program itself. A thread that cannot start
// can leave it waiting for good, and the session wants the program gone.
constexpr unsigned stuckWatchSeconds = 2;
bool sessionEndBegun = false;

// [0] is written by the signal handler, [1] is read on the GUI thread.
int signalSockets[2] = {-1, -1};

QPointer<QSocketNotifier> &signalNotifier()
{
    static QPointer<QSocketNotifier> notifier;
    return notifier;
}

// Only calls that are safe in a signal handler.
extern "C" void onStuckWatchAlarm(int)
{
    waitForFileBeingSaved();
    ::_exit(0);
}

extern "C" void onSessionEndSignal(int)
{
    const int savedErrno = errno;
    sessionEndSignalled = 1;
    if (!stuckWatchArmed) {
        stuckWatchArmed = 1;
        ::alarm(stuckWatchSeconds);
    }
    const char byte = 1;
    // Nothing to do on failure: a full socket already holds a pending wake-up.
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
    errno = savedErrno;
}

bool createSignalSockets()
{
    if (signalSockets[0] != -1)
        return true;
    return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) == 0;
}

void installHandler(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

void drainSignalSocket()
{
    char buffer[16];
    while (::read(signalSockets[1], buffer, sizeof buffer) > 0) {
    }
}

} // namespace

void endProcess(int exitCode)
{
    if (const ProcessEndHook &hook = processEndHook()) {
        hook(exitCode);
        return;
    }
    // A list written in place is finished, not cut short.
    waitForFileBeingSaved();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(exitCode);
}

void setProcessEndHook(ProcessEndHook hook)
{
    processEndHook() = std::move(hook);
}

void installSessionEndHandlers(QObject *context)
{
    if (!createSignalSockets()) {
        qWarning("Cannot create the socket pair for termination signals");
        return;
    }
    delete signalNotifier().data();
    auto *notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        drainSignalSocket();
        // The GUI thread has taken it up: the normal end follows.
        ::alarm(0);
        stuckWatchArmed = 0;
        beginSessionEnd();
    });
    signalNotifier() = notifier;
    installHandler(SIGALRM, onStuckWatchAlarm);
    installHandler(SIGTERM, onSessionEndSignal);
    installHandler(SIGHUP, onSessionEndSignal);
}

bool sessionEnding()
{
    return sessionEndBegun || sessionEndSignalled;
}

void beginSessionEnd()
{
    sessionEndBegun = true;
    QCoreApplication::exit(0);
}

} // namespace orvane

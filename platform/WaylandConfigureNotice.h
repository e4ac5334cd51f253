// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

namespace orvane {

// Tells, before Qt applies it, that the Wayland compositor has asked one of
// the program's windows to take a maximised state.
//
// Qt 6.4 applies a compositor's configure to the window (holding a window of
// fixed size to its size), acknowledges it and only then reports the new
// state. By then a maximised window that keeps its own size has broken the
// protocol, and the compositor ends the program at its next picture. Qt gives
// a program no word of a configure before that, except in its own debug log,
// so this listens there: the category is turned on for this listener alone,
// and its messages reach the usual output only if the logging rules asked for
// them. Should a later Qt word its message otherwise, the notice falls silent,
// which is no worse than without it.
class WaylandConfigureNotice : public QObject
{
    Q_OBJECT
public:
    // Starts listening; only on Wayland, once, and after the application is
    // made. Null before that or elsewhere.
    static WaylandConfigureNotice *start();
    static WaylandConfigureNotice *instance();

Q_SIGNALS:
    // A configure that maximises some window has been received and is not yet
    // applied. The message does not say which window; the one it is for will
    // report the state once it is applied. Emitted on the GUI thread, within
    // Qt's handling of the compositor's events and of its message log: what
    // is connected must not wait.
    void maximiseReceived();
    // Qt has applied a configure (and is about to acknowledge it).
    void configureApplied();

private:
    using QObject::QObject;
};

} // namespace orvane

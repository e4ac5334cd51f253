// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// What decides the window system, read before Qt starts one.
struct DisplayEnvironment
{
    // QT_QPA_PLATFORM is set or -platform was given: the user's choice stands,
    // unless it names only window systems none of whose displays answer.
    bool platformChosen = false;
    // That choice as written ("xcb", "wayland;xcb", "xcb:option"...), and where
    // it was written: "QT_QPA_PLATFORM" or "-platform".
    QString chosenPlatform;
    QString chosenBy;
    QString x11Display; // DISPLAY
    bool x11Reachable = false;
    QString waylandDisplay; // WAYLAND_DISPLAY (or WAYLAND_SOCKET)
    bool waylandReachable = false;
};

struct DisplayChoice
{
    enum Kind {
        AsChosen, // leave Qt to the user's choice
        X11,
        Wayland,
        NoDisplay,
    };
    Kind kind = AsChosen;
    // The value for QT_QPA_PLATFORM; empty for AsChosen and NoDisplay.
    QByteArray platform;
    // For NoDisplay: what is missing, in one line.
    QString problem;
};

// X11 wherever an X display answers, Xwayland included: Wayland cannot show a
// window's opacity, so the fades are seen only there. Wayland where it is the
// only display. Neither, or not the one the user chose: a plain explanation
// instead of Qt's abort.
DisplayChoice chooseDisplay(const DisplayEnvironment &environment);

// The environment and command line as they are, with the displays they name
// tried once (a connection opened and closed again, a connection handed over
// looked at without being used).
DisplayEnvironment probeDisplayEnvironment(int argc, const char *const *argv);

// Chooses and sets QT_QPA_PLATFORM for the QApplication still to come. Without
// any display it prints the problem as one line on stderr and returns false.
bool prepareDisplay(int argc, const char *const *argv);

} // namespace orvane

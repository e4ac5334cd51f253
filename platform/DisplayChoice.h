// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
    QString x11Display; // DISPLAY, or the value of -display
    // -display was given: the user chose X11 and that display.
    bool x11DisplayByArgument = false;
    bool x11Reachable = false;
    // Why an X display that took the connection cannot be used ("it has no screen 1").
    QString x11Fault;
    QString waylandDisplay; // WAYLAND_DISPLAY (or WAYLAND_SOCKET)
    bool waylandReachable = false;
    // The window systems Qt has a plugin for here, as -platform names them;
    // empty when none could be read, and then Qt is left to judge.
    QStringList platformPlugins;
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
    // For NoDisplay: what is missing, in one line, and the exit code: 2 when
    // an option of the command line names what does not exist.
    QString problem;
    int exitCode = 1;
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

// Whether QT_SCALE_FACTOR's value is one Qt can draw with: a number from 0.1
// to 10. Qt takes any other as it stands, and shows no window at all.
bool isUsableScaleFactor(const QByteArray &value);

// Chooses and sets QT_QPA_PLATFORM for the QApplication still to come, and
// drops a QT_SCALE_FACTOR that is of no use with a warning line. Without any
// display it prints the problem as one line on stderr and returns the exit
// code; 0 when the application may start.
int prepareDisplay(int argc, const char *const *argv);

} // namespace orvane

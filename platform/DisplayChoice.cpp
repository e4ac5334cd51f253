// SPDX-License-Identifier: MIT
#include "DisplayChoice.h"

#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane {

namespace {

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

bool x11Answers(const QByteArray &display)
{
    // Authorisation included: xcb reads XAUTHORITY the way Qt's own connection will.
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return answers;
}

// The socket libwayland-client would connect to for WAYLAND_DISPLAY.
QByteArray waylandSocketPath(const QByteArray &display)
{
    if (display.startsWith('/'))
        return display;
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDir.isEmpty())
        return {};
    return runtimeDir + '/' + display;
}

bool waylandAnswers(const QByteArray &display)
{
    const QByteArray path = waylandSocketPath(display);
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

bool platformArgument(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-platform") || !std::strcmp(argv[i], "--platform"))
            return true;
    }
    return false;
}

} // namespace

DisplayChoice chooseDisplay(const DisplayEnvironment &environment)
{
    DisplayChoice choice;
    if (environment.platformChosen)
        return choice;
    if (!environment.x11Display.isEmpty() && environment.x11Reachable) {
        choice.kind = DisplayChoice::X11;
        choice.platform = QByteArrayLiteral("xcb");
        return choice;
    }
    if (!environment.waylandDisplay.isEmpty() && environment.waylandReachable) {
        choice.kind = DisplayChoice::Wayland;
        choice.platform = QByteArrayLiteral("wayland");
        return choice;
    }

    choice.kind = DisplayChoice::NoDisplay;
    const bool x11 = !environment.x11Display.isEmpty();
    const bool wayland = !environment.waylandDisplay.isEmpty();
    if (x11 && wayland) {
        choice.problem = QStringLiteral("cannot connect to X display %1 nor to Wayland display %2")
                             .arg(quoted(environment.x11Display), quoted(environment.waylandDisplay));
    } else if (x11) {
        choice.problem = QStringLiteral("cannot connect to X display %1 (and WAYLAND_DISPLAY is not set)")
                             .arg(quoted(environment.x11Display));
    } else if (wayland) {
        choice.problem = QStringLiteral("cannot connect to Wayland display %1 (and DISPLAY is not set)")
                             .arg(quoted(environment.waylandDisplay));
    } else {
        choice.problem = QStringLiteral("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set");
    }
    return choice;
}

DisplayEnvironment probeDisplayEnvironment(int argc, const char *const *argv)
{
    DisplayEnvironment environment;
    environment.platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || platformArgument(argc, argv);
    if (environment.platformChosen)
        return environment;

    const QByteArray x11 = qgetenv("DISPLAY");
    environment.x11Display = QString::fromLocal8Bit(x11);
    environment.x11Reachable = !x11.isEmpty() && x11Answers(x11);

    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) {
        // A connection handed over by whoever started us: it cannot be tried
        // without being used up, and it is there.
        environment.waylandDisplay = QStringLiteral("WAYLAND_SOCKET");
        environment.waylandReachable = true;
    } else if (!wayland.isEmpty()) {
        environment.waylandDisplay = QString::fromLocal8Bit(wayland);
        environment.waylandReachable = waylandAnswers(wayland);
    }
    return environment;
}

bool prepareDisplay(int argc, const char *const *argv)
{
    const DisplayChoice choice = chooseDisplay(probeDisplayEnvironment(argc, argv));
    if (choice.kind == DisplayChoice::NoDisplay) {
        std::fprintf(stderr, "orvane-font-browser: %s\n", qPrintable(choice.problem));
        return false;
    }
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    return true;
}

} // namespace orvane

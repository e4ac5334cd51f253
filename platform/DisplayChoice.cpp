// SPDX-License-Identifier: MIT
#include "DisplayChoice.h"

#include <QStringList>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane {

namespace {

// Names from the environment go into a one-line message: nothing in them may
// break the line.
QString printable(QString text)
{
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char('?');
    }
    return text;
}

QString quoted(const QString &name)
{
    return QLatin1Char('"') + printable(name) + QLatin1Char('"');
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

// A connection handed over in WAYLAND_SOCKET is used up by the first client
// that talks over it, so it is only looked at: libwayland takes it if the
// number is an open socket, and the compositor's end must still be there.
bool handedOverSocketAnswers(const QByteArray &value)
{
    bool ok = false;
    const int fd = value.toInt(&ok);
    struct stat status
    {
    };
    if (!ok || fd < 0 || ::fcntl(fd, F_GETFD) == -1 || ::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    pollfd hangUp{fd, POLLRDHUP, 0};
    int ready;
    do
        ready = ::poll(&hangUp, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready == 0;
}

// The value of -platform, as Qt reads it (it also takes --platform); the last one counts.
const char *platformArgument(int argc, const char *const *argv)
{
    const char *value = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "-platform") || !std::strcmp(argv[i], "--platform"))
            value = argv[++i];
    }
    return value;
}

enum class System { X11, Wayland, Other };

// The window systems a platform choice names, in Qt's order of trying: a list
// separated by ";", each a plugin name with options after a ":".
QList<System> chosenSystems(const QString &platform)
{
    QList<System> systems;
    for (const QString &entry : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
        if (name == QLatin1String("xcb"))
            systems.append(System::X11);
        else if (name == QLatin1String("wayland") || name.startsWith(QLatin1String("wayland-")))
            systems.append(System::Wayland);
        else
            systems.append(System::Other);
    }
    return systems;
}

// Whether a window system's display answered; any other platform is Qt's to judge.
bool answers(System system, const DisplayEnvironment &environment)
{
    switch (system) {
    case System::X11:
        return !environment.x11Display.isEmpty() && environment.x11Reachable;
    case System::Wayland:
        return !environment.waylandDisplay.isEmpty() && environment.waylandReachable;
    case System::Other:
        break;
    }
    return true;
}

QString x11Name(const DisplayEnvironment &environment)
{
    if (environment.x11Display.isEmpty())
        return QStringLiteral("X display (DISPLAY is not set)");
    return QStringLiteral("X display %1").arg(quoted(environment.x11Display));
}

QString waylandName(const DisplayEnvironment &environment)
{
    if (environment.waylandDisplay.isEmpty())
        return QStringLiteral("Wayland display (WAYLAND_DISPLAY is not set)");
    return QStringLiteral("Wayland display %1").arg(quoted(environment.waylandDisplay));
}

// The user's choice stands unless every window system it names is out of
// reach: then Qt would abort, and the user is told why in one line instead.
DisplayChoice checkChosenPlatform(const DisplayEnvironment &environment)
{
    DisplayChoice choice;
    const QList<System> systems = chosenSystems(environment.chosenPlatform);
    if (systems.isEmpty())
        return choice;
    QStringList unreachable;
    for (System system : systems) {
        if (answers(system, environment))
            return choice;
        const QString name = system == System::X11 ? x11Name(environment) : waylandName(environment);
        if (!unreachable.contains(name))
            unreachable.append(name);
    }
    choice.kind = DisplayChoice::NoDisplay;
    const QString source =
        environment.chosenBy == QLatin1String("-platform")
            ? QStringLiteral("-platform %1").arg(printable(environment.chosenPlatform))
            : QStringLiteral("%1=%2").arg(environment.chosenBy, printable(environment.chosenPlatform));
    choice.problem = QStringLiteral("cannot connect to %1, which %2 asks for")
                         .arg(unreachable.join(QLatin1String(" nor to ")), source);
    return choice;
}

} // namespace

DisplayChoice chooseDisplay(const DisplayEnvironment &environment)
{
    if (environment.platformChosen)
        return checkChosenPlatform(environment);
    DisplayChoice choice;
    if (answers(System::X11, environment)) {
        choice.kind = DisplayChoice::X11;
        choice.platform = QByteArrayLiteral("xcb");
        return choice;
    }
    if (answers(System::Wayland, environment)) {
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
    if (const char *argument = platformArgument(argc, argv)) {
        environment.chosenPlatform = QString::fromLocal8Bit(argument);
        environment.chosenBy = QStringLiteral("-platform");
    } else if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        environment.chosenPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
        environment.chosenBy = QStringLiteral("QT_QPA_PLATFORM");
    }
    environment.platformChosen = !environment.chosenBy.isEmpty();
    // Only the displays that may be used are tried.
    const QList<System> systems = chosenSystems(environment.chosenPlatform);
    const bool tryX11 = !environment.platformChosen || systems.contains(System::X11);
    const bool tryWayland = !environment.platformChosen || systems.contains(System::Wayland);

    const QByteArray x11 = qgetenv("DISPLAY");
    environment.x11Display = QString::fromLocal8Bit(x11);
    environment.x11Reachable = tryX11 && !x11.isEmpty() && x11Answers(x11);

    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) {
        // A connection handed over by whoever started us; libwayland takes it
        // before any WAYLAND_DISPLAY.
        environment.waylandDisplay = QStringLiteral("WAYLAND_SOCKET");
        environment.waylandReachable = tryWayland && handedOverSocketAnswers(qgetenv("WAYLAND_SOCKET"));
    } else if (!wayland.isEmpty()) {
        environment.waylandDisplay = QString::fromLocal8Bit(wayland);
        environment.waylandReachable = tryWayland && waylandAnswers(wayland);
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

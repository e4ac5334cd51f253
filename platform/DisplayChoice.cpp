// SPDX-License-Identifier: MIT
#include "DisplayChoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>
#include <QtGlobal>

#include <cmath>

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

// Whether the X display answers, and (in fault) why it cannot be used all the same.
bool x11Answers(const QByteArray &display, QString *fault)
{
    // Authorisation included: xcb reads XAUTHORITY the way Qt's own connection will.
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(display.constData(), &screen);
    const int error = connection ? xcb_connection_has_error(connection) : XCB_CONN_ERROR;
    bool answers = error == 0;
    // A screen the server does not have; Qt would abort.
    if (error == XCB_CONN_CLOSED_INVALID_SCREEN
        || (answers && screen >= xcb_setup_roots_length(xcb_get_setup(connection)))) {
        answers = false;
        *fault = QStringLiteral("it has no screen %1").arg(screen);
    }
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

// The value of a Qt option such as -platform, as Qt reads it (it also takes
// --platform); the last one counts.
const char *argumentValue(int argc, const char *const *argv, const char *option)
{
    const char *value = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        const char *name = argv[i];
        if (name[0] == '-' && name[1] == '-')
            ++name;
        if (name[0] == '-' && !std::strcmp(name + 1, option))
            value = argv[++i];
    }
    return value;
}

// The names of the platform plugins Qt would look among: a folder given by
// -platformpluginpath or QT_QPA_PLATFORM_PLUGIN_PATH, and "platforms" in every
// plugin folder. Only their descriptions are read; none is loaded.
QStringList platformPluginKeys(int argc, const char *const *argv)
{
    QStringList folders;
    if (const char *path = argumentValue(argc, argv, "platformpluginpath"))
        folders.append(QFile::decodeName(path));
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM_PLUGIN_PATH"))
        folders.append(qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"));
    for (const QString &path : QCoreApplication::libraryPaths())
        folders.append(path + QLatin1String("/platforms"));
    QStringList keys;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::Files)) {
            if (!QLibrary::isLibrary(file))
                continue;
            const QJsonObject metaData = QPluginLoader(dir.filePath(file)).metaData();
            for (const QJsonValue &key :
                 metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray()) {
                const QString name = key.toString().toLower();
                if (!name.isEmpty() && !keys.contains(name))
                    keys.append(name);
            }
        }
    }
    keys.sort();
    return keys;
}

enum class System { X11, Wayland, Other };

// The plugin names a platform choice lists, in Qt's order of trying: a list
// separated by ";", each a plugin name with options after a ":".
QStringList chosenPlugins(const QString &platform)
{
    QStringList names;
    for (const QString &entry : platform.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names.append(entry.section(QLatin1Char(':'), 0, 0).trimmed());
    return names;
}

System systemOf(const QString &plugin)
{
    const QString name = plugin.toLower();
    if (name == QLatin1String("xcb"))
        return System::X11;
    if (name == QLatin1String("wayland") || name.startsWith(QLatin1String("wayland-")))
        return System::Wayland;
    return System::Other;
}

QList<System> chosenSystems(const QString &platform)
{
    QList<System> systems;
    for (const QString &name : chosenPlugins(platform))
        systems.append(systemOf(name));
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
    if (!environment.x11Fault.isEmpty())
        return QStringLiteral("X display %1 (%2)").arg(quoted(environment.x11Display), environment.x11Fault);
    return QStringLiteral("X display %1").arg(quoted(environment.x11Display));
}

QString waylandName(const DisplayEnvironment &environment)
{
    if (environment.waylandDisplay.isEmpty())
        return QStringLiteral("Wayland display (WAYLAND_DISPLAY is not set)");
    return QStringLiteral("Wayland display %1").arg(quoted(environment.waylandDisplay));
}

// The user's choice stands unless every window system it names is out of
// reach or has no plugin: then Qt would abort, and the user is told why in one
// line instead.
DisplayChoice checkChosenPlatform(const DisplayEnvironment &environment)
{
    DisplayChoice choice;
    const QStringList plugins = chosenPlugins(environment.chosenPlatform);
    if (plugins.isEmpty())
        return choice;
    QStringList unreachable;
    QStringList unknown;
    for (const QString &plugin : plugins) {
        const System system = systemOf(plugin);
        if (!environment.platformPlugins.isEmpty()
            && !environment.platformPlugins.contains(plugin, Qt::CaseInsensitive)) {
            if (!unknown.contains(quoted(plugin)))
                unknown.append(quoted(plugin));
            continue;
        }
        if (answers(system, environment))
            return choice;
        const QString name = system == System::X11 ? x11Name(environment) : waylandName(environment);
        if (!unreachable.contains(name))
            unreachable.append(name);
    }
    choice.kind = DisplayChoice::NoDisplay;
    const bool byArgument = environment.chosenBy == QLatin1String("-platform");
    const QString source =
        byArgument ? QStringLiteral("-platform %1").arg(printable(environment.chosenPlatform))
                   : QStringLiteral("%1=%2").arg(environment.chosenBy, printable(environment.chosenPlatform));
    QStringList problems;
    if (!unreachable.isEmpty())
        problems.append(QStringLiteral("cannot connect to %1").arg(unreachable.join(QLatin1String(" nor to "))));
    if (!unknown.isEmpty()) {
        problems.append(
            QStringLiteral("there is no window system %1 (there are %2)")
                .arg(unknown.join(QLatin1String(" nor ")), environment.platformPlugins.join(QLatin1String(", "))));
        // Nothing the user can start makes the option right.
        if (byArgument && unreachable.isEmpty())
            choice.exitCode = 2;
    }
    choice.problem = QStringLiteral("%1, which %2 asks for").arg(problems.join(QLatin1String("; ")), source);
    return choice;
}

} // namespace

DisplayChoice chooseDisplay(const DisplayEnvironment &environment)
{
    if (environment.platformChosen)
        return checkChosenPlatform(environment);
    DisplayChoice choice;
    // -display asks for X11, and for that display alone.
    if (environment.x11DisplayByArgument && !answers(System::X11, environment)) {
        choice.kind = DisplayChoice::NoDisplay;
        choice.problem = QStringLiteral("cannot connect to %1, which -display asks for").arg(x11Name(environment));
        return choice;
    }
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
        choice.problem = QStringLiteral("cannot connect to %1 nor to Wayland display %2")
                             .arg(x11Name(environment), quoted(environment.waylandDisplay));
    } else if (x11 && !environment.x11Fault.isEmpty()) {
        choice.problem = QStringLiteral("cannot use X display %1: %2 (and WAYLAND_DISPLAY is not set)")
                             .arg(quoted(environment.x11Display), environment.x11Fault);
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
    if (const char *argument = argumentValue(argc, argv, "platform")) {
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

    // Qt's X11 connection takes -display over DISPLAY.
    const char *displayArgument = argumentValue(argc, argv, "display");
    const QByteArray x11 = displayArgument ? QByteArray(displayArgument) : qgetenv("DISPLAY");
    environment.x11DisplayByArgument = displayArgument != nullptr;
    environment.x11Display = QString::fromLocal8Bit(x11);
    environment.x11Reachable = tryX11 && !x11.isEmpty() && x11Answers(x11, &environment.x11Fault);
    if (environment.platformChosen)
        environment.platformPlugins = platformPluginKeys(argc, argv);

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

bool isUsableScaleFactor(const QByteArray &value)
{
    // Read as Qt reads it.
    bool ok = false;
    const double factor = value.toDouble(&ok);
    return ok && std::isfinite(factor) && factor >= 0.1 && factor <= 10;
}

int prepareDisplay(int argc, const char *const *argv)
{
    const DisplayChoice choice = chooseDisplay(probeDisplayEnvironment(argc, argv));
    if (choice.kind == DisplayChoice::NoDisplay) {
        std::fprintf(stderr, "orvane-font-browser: %s\n", qPrintable(choice.problem));
        return choice.exitCode;
    }
    if (!choice.platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", choice.platform);
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    if (!scale.isEmpty() && !isUsableScaleFactor(scale)) {
        std::fprintf(stderr, "orvane-font-browser: QT_SCALE_FACTOR=%s ignored: not a scale factor from 0.1 to 10\n",
                     qPrintable(printable(QString::fromLocal8Bit(scale))));
        qunsetenv("QT_SCALE_FACTOR");
    }
    // The windows' controls sit at fixed places and sizes, which only Qt's own
    // scaling grows along with the fonts on a screen of more than 96 dpi:
    // without it the text would outgrow its controls.
    const QByteArray scaling = qgetenv("QT_ENABLE_HIGHDPI_SCALING").trimmed().toLower();
    if (scaling == "0" || scaling == "false")
        qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
    return 0;
}

} // namespace orvane

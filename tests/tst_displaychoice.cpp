// SPDX-License-Identifier: MIT
#include "DisplayChoice.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orvane;

// Tests a decision made in two steps: probeDisplayEnvironment() reads variables and arguments and
// tries the displays they name, and chooseDisplay() turns the result into a kind, a platform and
// an error text. The decision is tested alone on structs filled by hand. The probe is tested with
// real variables and sockets, and its result is often passed on to the decision. Environment
// variables belong to the whole process, so each change is held by a guard that restores the old
// value. A separate table covers the check of scale factors.
Q_DECLARE_METATYPE(orvane::DisplayChoice::Kind)

namespace {

// A Unix socket that accepts connections the way a compositor's does.
class ListeningSocket
{
public:
    // bind() creates the socket file and listen() lets the kernel queue connections, so a client
    // can connect although nothing here calls accept(). If a step fails, the descriptor is closed
    // and stays -1, which the caller has to check with isListening().
    explicit ListeningSocket(const QByteArray &path)
    {
        // Zeroed so that null bytes follow the copied path. The path has to be shorter than
        // sun_path, 108 bytes on Linux, to leave room for one.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd >= 0
            && (::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
                || ::listen(m_fd, 4) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ListeningSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would hold the same descriptor and close it a second time.
    ListeningSocket(const ListeningSocket &) = delete;
    ListeningSocket &operator=(const ListeningSocket &) = delete;
    bool isListening() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Sets (or, for a null value, removes) a variable until the guard goes.
auto scopedEnv(const char *name, const QByteArray &value)
{
    // Noted apart from the value, so that a variable set to nothing is put back as such and not
    // removed.
    const bool wasSet = qEnvironmentVariableIsSet(name);
    const QByteArray previous = qgetenv(name);
    // Tests for null, not for empty: QByteArray() removes the variable, while "" would set it to
    // an empty value.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
    // Captures copies, but of name only the pointer, so the name must outlive the guard, as a
    // literal does. The result has to be kept in a variable, or the old value returns at once.
    // Guards go in reverse order, so nested changes to one variable unwind correctly.
    return qScopeGuard([=] {
        if (wasSet)
            qputenv(name, previous);
        else
            qunsetenv(name);
    });
}

} // namespace

class TestDisplayChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choose_data();
    void choose();
    void probeHonoursTheUsersChoice();
    void probeTriesTheNamedDisplays();
    void probeLooksAtAHandedOverConnection();
    void refusesWhatQtWouldAbortOn();
    void probeReadsPluginsAndDisplayArgument();
    void scaleFactor_data();
    void scaleFactor();
};

void TestDisplayChoice::choose_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("x11");
    QTest::addColumn<bool>("x11Up");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("waylandUp");
    QTest::addColumn<DisplayChoice::Kind>("kind");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QString>("problem");

    const QString x = QStringLiteral(":7");
    const QString w = QStringLiteral("wayland-1");
    const QString none;
    const QByteArray asChosen;
    QTest::newRow("the user's platform stands")
        << QStringLiteral("offscreen") << x << true << w << true << DisplayChoice::AsChosen << asChosen << QString();
    QTest::newRow("the user's platform stands with no display")
        << QStringLiteral("offscreen") << none << false << none << false << DisplayChoice::AsChosen << asChosen
        << QString();
    QTest::newRow("xcb chosen, X answers")
        << QStringLiteral("xcb") << x << true << none << false << DisplayChoice::AsChosen << asChosen << QString();
    // Wayland answers, but the user asked for xcb alone, so the result is an error and not a
    // switch to the other display.
    QTest::newRow("xcb chosen, X does not answer")
        << QStringLiteral("xcb") << x << false << w << true << DisplayChoice::NoDisplay << asChosen
        << QStringLiteral("cannot connect to X display \":7\", which QT_QPA_PLATFORM=xcb asks for");
    // There is no display name to quote here, so the text says which variable is missing.
    QTest::newRow("xcb chosen, DISPLAY not set")
        << QStringLiteral("xcb") << none << false << none << false << DisplayChoice::NoDisplay << asChosen
        << QStringLiteral("cannot connect to X display (DISPLAY is not set), which QT_QPA_PLATFORM=xcb asks for");
    QTest::newRow("Wayland chosen, only X answers")
        << QStringLiteral("wayland") << x << true << w << false << DisplayChoice::NoDisplay << asChosen
        << QStringLiteral("cannot connect to Wayland display \"wayland-1\", which QT_QPA_PLATFORM=wayland asks for");
    QTest::newRow("Wayland plugin with options, Wayland answers")
        << QStringLiteral("wayland-egl:option") << none << false << w << true << DisplayChoice::AsChosen << asChosen
        << QString();
    // X answers, so one usable entry in the list is enough, wherever it stands.
    QTest::newRow("a list: Qt tries the next one") << QStringLiteral("wayland;xcb") << x << true << none << false
                                                   << DisplayChoice::AsChosen << asChosen << QString();
    // "XCB" is matched whatever its case but quoted as it was typed. The text gives the failures
    // in the order of the list.
    QTest::newRow("a list, none answers")
        << QStringLiteral("wayland;XCB") << x << false << none << false << DisplayChoice::NoDisplay << asChosen
        << QStringLiteral("cannot connect to Wayland display (WAYLAND_DISPLAY is not set) nor to X display \":7\", "
                          "which QT_QPA_PLATFORM=wayland;XCB asks for");
    // offscreen needs no display, so the list can still succeed with neither X nor Wayland there.
    QTest::newRow("a list ending in a platform without a display")
        << QStringLiteral("xcb;offscreen") << none << false << none << false << DisplayChoice::AsChosen << asChosen
        << QString();
    // The line break becomes a "?": ":7\nx" is shown as ":7?x".
    QTest::newRow("a line break in a name stays out of the line")
        << QStringLiteral("xcb") << QStringLiteral(":7\nx") << false << none << false << DisplayChoice::NoDisplay
        << asChosen << QStringLiteral("cannot connect to X display \":7?x\", which QT_QPA_PLATFORM=xcb asks for");
    QTest::newRow("X11 session") << none << x << true << none << false << DisplayChoice::X11 << QByteArray("xcb")
                                 << QString();
    QTest::newRow("Wayland with Xwayland: X11, where the fades show")
        << none << x << true << w << true << DisplayChoice::X11 << QByteArray("xcb") << QString();
    QTest::newRow("Wayland without Xwayland")
        << none << none << false << w << true << DisplayChoice::Wayland << QByteArray("wayland") << QString();
    // With nothing chosen, a dead X display is passed over for Wayland; with xcb chosen, the same
    // state is an error.
    QTest::newRow("Wayland with an Xwayland that does not answer")
        << none << x << false << w << true << DisplayChoice::Wayland << QByteArray("wayland") << QString();
    // The last four rows cover the texts for nothing chosen and nothing answering: no display
    // named, only X, only Wayland, and both.
    QTest::newRow("no display at all")
        << none << none << false << none << false << DisplayChoice::NoDisplay << asChosen
        << QStringLiteral("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set");
    QTest::newRow("an X display that does not answer")
        << none << x << false << none << false << DisplayChoice::NoDisplay << asChosen
        << QStringLiteral("cannot connect to X display \":7\" (and WAYLAND_DISPLAY is not set)");
    QTest::newRow("a Wayland display that does not answer")
        << none << none << false << w << false << DisplayChoice::NoDisplay << asChosen
        << QStringLiteral("cannot connect to Wayland display \"wayland-1\" (and DISPLAY is not set)");
    QTest::newRow("neither answers") << none << x << false << w << false << DisplayChoice::NoDisplay << asChosen
                                     << QStringLiteral(
                                            "cannot connect to X display \":7\" nor to Wayland display \"wayland-1\"");
}

void TestDisplayChoice::choose()
{
    QFETCH(QString, chosen);
    QFETCH(QString, x11);
    QFETCH(bool, x11Up);
    QFETCH(QString, wayland);
    QFETCH(bool, waylandUp);
    QFETCH(DisplayChoice::Kind, kind);
    QFETCH(QByteArray, platform);
    QFETCH(QString, problem);

    // Filled by hand, so no server or variable takes part. The plugin list keeps its default;
    // missing plugins are tested in refusesWhatQtWouldAbortOn().
    DisplayEnvironment environment;
    environment.platformChosen = !chosen.isEmpty();
    environment.chosenPlatform = chosen;
    environment.chosenBy = chosen.isEmpty() ? QString() : QStringLiteral("QT_QPA_PLATFORM");
    environment.x11Display = x11;
    environment.x11Reachable = x11Up;
    environment.waylandDisplay = wayland;
    environment.waylandReachable = waylandUp;
    const DisplayChoice choice = chooseDisplay(environment);
    QCOMPARE(choice.kind, kind);
    QCOMPARE(choice.platform, platform);
    QCOMPARE(choice.problem, problem);
}

void TestDisplayChoice::probeHonoursTheUsersChoice()
{
    // No server has this number: the choice is tried, not taken on trust.
    const auto display = scopedEnv("DISPLAY", ":64999");
    // Wayland is taken out of the environment, or a session on the test machine could answer in
    // place of the dead X display.
    const auto wayland = scopedEnv("WAYLAND_DISPLAY", QByteArray());
    const auto handedOver = scopedEnv("WAYLAND_SOCKET", QByteArray());
    const char *plain[] = {"orvane-font-browser"};
    {
        // Each case has a block of its own, so its guard puts the variable back before the next
        // case starts.
        const auto platform = scopedEnv("QT_QPA_PLATFORM", "offscreen");
        const DisplayEnvironment environment = probeDisplayEnvironment(1, plain);
        QVERIFY(environment.platformChosen);
        QCOMPARE(chooseDisplay(environment).kind, DisplayChoice::AsChosen);
    }
    {
        // Unlike offscreen above, xcb needs its display, so the dead one named in DISPLAY now
        // counts.
        const auto platform = scopedEnv("QT_QPA_PLATFORM", "xcb");
        const DisplayEnvironment environment = probeDisplayEnvironment(1, plain);
        QCOMPARE(environment.chosenPlatform, QStringLiteral("xcb"));
        QCOMPARE(environment.chosenBy, QStringLiteral("QT_QPA_PLATFORM"));
        QVERIFY(!environment.x11Reachable);
        QCOMPARE(chooseDisplay(environment).kind, DisplayChoice::NoDisplay);
    }
    const auto platform = scopedEnv("QT_QPA_PLATFORM", QByteArray());
    QVERIFY(!probeDisplayEnvironment(1, plain).platformChosen);
    // The command line wins over the environment, as in Qt, and -- works as -.
    const auto offscreen = scopedEnv("QT_QPA_PLATFORM", "offscreen");
    // The variable says offscreen, which would succeed without a display. NoDisplay below
    // therefore shows that xcb from the argument was the one tried.
    const char *withArgument[] = {"orvane-font-browser", "--platform", "xcb"};
    const DisplayEnvironment environment = probeDisplayEnvironment(3, withArgument);
    QVERIFY(environment.platformChosen);
    // Reported with one dash although two were typed, and the error text below follows that form.
    QCOMPARE(environment.chosenBy, QStringLiteral("-platform"));
    const DisplayChoice choice = chooseDisplay(environment);
    QCOMPARE(choice.kind, DisplayChoice::NoDisplay);
    QCOMPARE(choice.problem, QStringLiteral("cannot connect to X display \":64999\", which -platform xcb asks for"));
    // Without a value after it, -platform is passed over and the variable's choice stands.
    const char *dangling[] = {"orvane-font-browser", "-platform"};
    QCOMPARE(probeDisplayEnvironment(2, dangling).chosenBy, QStringLiteral("QT_QPA_PLATFORM"));
}

void TestDisplayChoice::probeTriesTheNamedDisplays()
{
    QTemporaryDir runtimeDir;
    QVERIFY(runtimeDir.isValid());
    const QByteArray runtime = QFile::encodeName(runtimeDir.path());
    // Declared after the directory, so the socket is closed before its directory is deleted.
    ListeningSocket compositor(runtime + "/wayland-test");
    QVERIFY(compositor.isListening());

    // With no platform chosen, the outcome depends on which of the displays answers.
    const auto platform = scopedEnv("QT_QPA_PLATFORM", QByteArray());
    const auto runtimeEnv = scopedEnv("XDG_RUNTIME_DIR", runtime);
    const auto handedOver = scopedEnv("WAYLAND_SOCKET", QByteArray());
    // No server has this number; the probe must not hang or abort.
    const auto display = scopedEnv("DISPLAY", ":64999");
    const char *argv[] = {"orvane-font-browser"};

    {
        // A bare name: joined to XDG_RUNTIME_DIR it leads to the listening socket. X does not
        // answer, so Wayland is chosen.
        const auto wayland = scopedEnv("WAYLAND_DISPLAY", "wayland-test");
        const DisplayEnvironment environment = probeDisplayEnvironment(1, argv);
        QCOMPARE(environment.x11Display, QStringLiteral(":64999"));
        QVERIFY(!environment.x11Reachable);
        QCOMPARE(environment.waylandDisplay, QStringLiteral("wayland-test"));
        QVERIFY(environment.waylandReachable);
        QCOMPARE(chooseDisplay(environment).kind, DisplayChoice::Wayland);
    }
    {
        // An absolute path is used as it stands.
        const auto wayland = scopedEnv("WAYLAND_DISPLAY", runtime + "/wayland-test");
        QVERIFY(probeDisplayEnvironment(1, argv).waylandReachable);
    }
    {
        // No socket of this name is in the directory, and with X dead as well nothing is left to
        // choose.
        const auto wayland = scopedEnv("WAYLAND_DISPLAY", "wayland-gone");
        const DisplayEnvironment environment = probeDisplayEnvironment(1, argv);
        QVERIFY(!environment.waylandReachable);
        QCOMPARE(chooseDisplay(environment).kind, DisplayChoice::NoDisplay);
    }
    {
        // libwayland finds relative names only under XDG_RUNTIME_DIR.
        const auto wayland = scopedEnv("WAYLAND_DISPLAY", "wayland-test");
        // Shadows the outer guard on the same variable; at the end of the block the test's runtime
        // directory is set again.
        const auto noRuntime = scopedEnv("XDG_RUNTIME_DIR", QByteArray());
        QVERIFY(!probeDisplayEnvironment(1, argv).waylandReachable);
    }
}

// WAYLAND_SOCKET names a connection already open; libwayland takes it before
// WAYLAND_DISPLAY. A stale one (closed, not a socket, the compositor gone) must
// count as no display, and looking must not use up a good one.
void TestDisplayChoice::probeLooksAtAHandedOverConnection()
{
    const auto platform = scopedEnv("QT_QPA_PLATFORM", QByteArray());
    // DISPLAY is removed so that the connection handed over is what decides.
    const auto display = scopedEnv("DISPLAY", QByteArray());
    const char *argv[] = {"orvane-font-browser"};
    // The guard lasts for one probe only: the result is ready before the variable is put back, so
    // no value leaks into the next call.
    const auto waylandNow = [&](const QByteArray &value) {
        const auto socket = scopedEnv("WAYLAND_SOCKET", value);
        return probeDisplayEnvironment(1, argv);
    };

    // ends[0] is the program's side of the connection, ends[1] plays the compositor.
    int ends[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // ends[1] is closed by hand further down and then set to -1. Closing the old number again
    // could hit a descriptor opened since under that number.
    const auto closeEnds = qScopeGuard([&] {
        ::close(ends[0]);
        if (ends[1] >= 0)
            ::close(ends[1]);
    });
    // The variable carries the descriptor's number as text.
    const QByteArray ours = QByteArray::number(ends[0]);
    DisplayEnvironment environment = waylandNow(ours);
    // A handed-over connection has no display name, so the variable's name stands in for it here
    // and in the error text.
    QCOMPARE(environment.waylandDisplay, QStringLiteral("WAYLAND_SOCKET"));
    QVERIFY(environment.waylandReachable);
    QCOMPARE(chooseDisplay(environment).kind, DisplayChoice::Wayland);
    // Still unread: what the compositor sent is there for Qt.
    QCOMPARE(::write(ends[1], "x", 1), ssize_t(1));
    QVERIFY(waylandNow(ours).waylandReachable);
    char byte = 0;
    // Does not wait: had the probe read the byte instead of only looking, this would return -1 and
    // fail rather than hang.
    QCOMPARE(::recv(ends[0], &byte, 1, MSG_DONTWAIT), ssize_t(1));

    QTemporaryFile file;
    QVERIFY(file.open());
    // An open, valid descriptor, but of a regular file, so checking that the number is open would
    // not be enough.
    const QByteArray notASocket = QByteArray::number(file.handle());
    QVERIFY(!waylandNow(notASocket).waylandReachable);
    QVERIFY(!waylandNow("not a number").waylandReachable);
    // Reads as a number, but no descriptor is negative.
    QVERIFY(!waylandNow("-1").waylandReachable);

    ::close(ends[1]);
    ends[1] = -1;
    // Our end is still an open socket, but its peer is gone. The probe has to notice that, not
    // just that the descriptor exists.
    environment = waylandNow(ours);
    QVERIFY(!environment.waylandReachable);
    const DisplayChoice choice = chooseDisplay(environment);
    QCOMPARE(choice.kind, DisplayChoice::NoDisplay);
    QCOMPARE(choice.problem,
             QStringLiteral("cannot connect to Wayland display \"WAYLAND_SOCKET\" (and DISPLAY is not set)"));

    // Closed: the number names nothing now.
    const int closed = ::dup(ends[0]);
    // dup() supplies a number that was real a moment ago; a made-up one might happen to be open.
    QVERIFY(closed >= 0);
    ::close(closed);
    QVERIFY(!waylandNow(QByteArray::number(closed)).waylandReachable);
}

// Qt aborts on a window system it has no plugin for, on an X display named by
// -display that does not answer, and on a screen the display does not have.
void TestDisplayChoice::refusesWhatQtWouldAbortOn()
{
    // One struct is changed step by step from here on, so each check depends on the fields set
    // before it and their order matters.
    DisplayEnvironment environment;
    environment.platformPlugins = {QStringLiteral("offscreen"), QStringLiteral("wayland"), QStringLiteral("xcb")};
    environment.platformChosen = true;
    environment.chosenPlatform = QStringLiteral("junk");
    environment.chosenBy = QStringLiteral("QT_QPA_PLATFORM");
    DisplayChoice choice = chooseDisplay(environment);
    QCOMPARE(choice.kind, DisplayChoice::NoDisplay);
    // A bad name from the variable ends with 1, the same name from -platform with 2.
    QCOMPARE(choice.exitCode, 1);
    QCOMPARE(choice.problem, QStringLiteral("there is no window system \"junk\" (there are offscreen, wayland, xcb), "
                                            "which QT_QPA_PLATFORM=junk asks for"));
    // On the command line it is a bad option.
    environment.chosenBy = QStringLiteral("-platform");
    choice = chooseDisplay(environment);
    QCOMPARE(choice.exitCode, 2);
    QCOMPARE(choice.problem, QStringLiteral("there is no window system \"junk\" (there are offscreen, wayland, xcb), "
                                            "which -platform junk asks for"));
    // Qt tries the next one in a list, and matches names whatever their case.
    environment.chosenPlatform = QStringLiteral("junk;Offscreen");
    // "junk" is passed over, and "Offscreen" matches the plugin despite its capital and needs no
    // display.
    QCOMPARE(chooseDisplay(environment).kind, DisplayChoice::AsChosen);
    environment.chosenPlatform = QStringLiteral("junk;xcb");
    environment.x11Display = QStringLiteral(":7");
    choice = chooseDisplay(environment);
    QCOMPARE(choice.kind, DisplayChoice::NoDisplay);
    // Not 2, although -platform was used: one name in the list has a plugin, and what failed there
    // was its display. The text gives that failure first and the missing plugin after it.
    QCOMPARE(choice.exitCode, 1);
    QCOMPARE(choice.problem,
             QStringLiteral("cannot connect to X display \":7\"; there is no window system \"junk\" (there are "
                            "offscreen, wayland, xcb), which -platform junk;xcb asks for"));
    // With X answering, the unknown name ahead of xcb in the list no longer matters.
    environment.x11Reachable = true;
    QCOMPARE(chooseDisplay(environment).kind, DisplayChoice::AsChosen);

    // -display names the one X display to use, even where Wayland answers.
    DisplayEnvironment argument;
    argument.x11Display = QStringLiteral(":77");
    // This flag makes the difference: without it, a dead X display beside a Wayland one that
    // answers would lead to Wayland.
    argument.x11DisplayByArgument = true;
    argument.waylandDisplay = QStringLiteral("wayland-1");
    argument.waylandReachable = true;
    choice = chooseDisplay(argument);
    QCOMPARE(choice.kind, DisplayChoice::NoDisplay);
    QCOMPARE(choice.problem, QStringLiteral("cannot connect to X display \":77\", which -display asks for"));
    // Now that the named display answers, X11 is chosen although Wayland answers too.
    argument.x11Reachable = true;
    QCOMPARE(chooseDisplay(argument).kind, DisplayChoice::X11);

    DisplayEnvironment screen;
    // ":7.1" means screen 1 of display 7.
    screen.x11Display = QStringLiteral(":7.1");
    // A fault gives the reason a display cannot be used, so the text says "cannot use" with that
    // reason in place of "cannot connect to".
    screen.x11Fault = QStringLiteral("it has no screen 1");
    choice = chooseDisplay(screen);
    QCOMPARE(choice.kind, DisplayChoice::NoDisplay);
    QCOMPARE(choice.problem,
             QStringLiteral("cannot use X display \":7.1\": it has no screen 1 (and WAYLAND_DISPLAY is not set)"));
}

void TestDisplayChoice::probeReadsPluginsAndDisplayArgument()
{
    // With DISPLAY removed, ":64998" can only have come from the argument.
    const auto display = scopedEnv("DISPLAY", QByteArray());
    const auto wayland = scopedEnv("WAYLAND_DISPLAY", QByteArray());
    const auto handedOver = scopedEnv("WAYLAND_SOCKET", QByteArray());
    const auto platform = scopedEnv("QT_QPA_PLATFORM", "offscreen");
    // No server has this number; Qt's X11 connection takes it over DISPLAY.
    const char *argv[] = {"orvane-font-browser", "-display", ":64998"};
    DisplayEnvironment environment = probeDisplayEnvironment(3, argv);
    QCOMPARE(environment.x11Display, QStringLiteral(":64998"));
    QVERIFY(environment.x11DisplayByArgument);
    // The plugin this test runs on is among those found.
    QVERIFY2(environment.platformPlugins.contains(QStringLiteral("offscreen")),
             qPrintable(environment.platformPlugins.join(QLatin1Char(' '))));
    // offscreen would need no display at all. Without it, the X display from the argument decides,
    // and it does not answer.
    const auto plain = scopedEnv("QT_QPA_PLATFORM", QByteArray());
    environment = probeDisplayEnvironment(3, argv);
    QVERIFY(!environment.x11Reachable);
    QCOMPARE(chooseDisplay(environment).kind, DisplayChoice::NoDisplay);
}

void TestDisplayChoice::scaleFactor_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("usable");
    // The accepted rows run from 0.1 to 10, both included.
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("1.5") << QByteArray("1.5") << true;
    QTest::newRow("0.1") << QByteArray("0.1") << true;
    QTest::newRow("10") << QByteArray("10") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("negative") << QByteArray("-2") << false;
    // Not a number compares false with everything, so a test that only rejects values below or
    // above a limit would let it through.
    QTest::newRow("nan") << QByteArray("nan") << false;
    QTest::newRow("inf") << QByteArray("inf") << false;
    // A finite, positive number that parses well, so only an upper limit can turn it down.
    QTest::newRow("1e9") << QByteArray("1e9") << false;
    QTest::newRow("not a number") << QByteArray("big") << false;
}

void TestDisplayChoice::scaleFactor()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, usable);
    QCOMPARE(isUsableScaleFactor(value), usable);
}

ORVANE_TEST_GUILESS_MAIN(TestDisplayChoice)
#include "tst_displaychoice.moc"

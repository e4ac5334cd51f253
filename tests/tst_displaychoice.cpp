// SPDX-License-Identifier: MIT
#include "DisplayChoice.h"
#include "testsupport.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace orvane;

Q_DECLARE_METATYPE(orvane::DisplayChoice::Kind)

namespace {

// A Unix socket that accepts connections the way a compositor's does.
class ListeningSocket
{
public:
    explicit ListeningSocket(const QByteArray &path)
    {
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
    ListeningSocket(const ListeningSocket &) = delete;
    ListeningSocket &operator=(const ListeningSocket &) = delete;
    bool isListening() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Sets (or, for a null value, removes) a variable until the guard goes.
auto scopedEnv(const char *name, const QByteArray &value)
{
    const bool wasSet = qEnvironmentVariableIsSet(name);
    const QByteArray previous = qgetenv(name);
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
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
};

void TestDisplayChoice::choose_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("x11");
    QTest::addColumn<bool>("x11Up");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("waylandUp");
    QTest::addColumn<DisplayChoice::Kind>("kind");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<QString>("problem");

    const QString x = QStringLiteral(":7");
    const QString w = QStringLiteral("wayland-1");
    const QByteArray none;
    QTest::newRow("the user's platform stands")
        << true << x << true << w << true << DisplayChoice::AsChosen << none << QString();
    QTest::newRow("the user's platform stands with no display")
        << true << QString() << false << QString() << false << DisplayChoice::AsChosen << none << QString();
    QTest::newRow("X11 session") << false << x << true << QString() << false << DisplayChoice::X11 << QByteArray("xcb")
                                 << QString();
    QTest::newRow("Wayland with Xwayland: X11, where the fades show")
        << false << x << true << w << true << DisplayChoice::X11 << QByteArray("xcb") << QString();
    QTest::newRow("Wayland without Xwayland")
        << false << QString() << false << w << true << DisplayChoice::Wayland << QByteArray("wayland") << QString();
    QTest::newRow("Wayland with an Xwayland that does not answer")
        << false << x << false << w << true << DisplayChoice::Wayland << QByteArray("wayland") << QString();
    QTest::newRow("no display at all")
        << false << QString() << false << QString() << false << DisplayChoice::NoDisplay << none
        << QStringLiteral("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set");
    QTest::newRow("an X display that does not answer")
        << false << x << false << QString() << false << DisplayChoice::NoDisplay << none
        << QStringLiteral("cannot connect to X display \":7\" (and WAYLAND_DISPLAY is not set)");
    QTest::newRow("a Wayland display that does not answer")
        << false << QString() << false << w << false << DisplayChoice::NoDisplay << none
        << QStringLiteral("cannot connect to Wayland display \"wayland-1\" (and DISPLAY is not set)");
    QTest::newRow("neither answers") << false << x << false << w << false << DisplayChoice::NoDisplay << none
                                     << QStringLiteral(
                                            "cannot connect to X display \":7\" nor to Wayland display \"wayland-1\"");
}

void TestDisplayChoice::choose()
{
    QFETCH(bool, chosen);
    QFETCH(QString, x11);
    QFETCH(bool, x11Up);
    QFETCH(QString, wayland);
    QFETCH(bool, waylandUp);
    QFETCH(DisplayChoice::Kind, kind);
    QFETCH(QByteArray, platform);
    QFETCH(QString, problem);

    DisplayEnvironment environment;
    environment.platformChosen = chosen;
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
    const auto display = scopedEnv("DISPLAY", ":0");
    {
        const auto platform = scopedEnv("QT_QPA_PLATFORM", "offscreen");
        const char *argv[] = {"orvane-font-browser"};
        QVERIFY(probeDisplayEnvironment(1, argv).platformChosen);
    }
    const auto platform = scopedEnv("QT_QPA_PLATFORM", QByteArray());
    const char *plain[] = {"orvane-font-browser"};
    QVERIFY(!probeDisplayEnvironment(1, plain).platformChosen);
    const char *withArgument[] = {"orvane-font-browser", "-platform", "offscreen"};
    QVERIFY(probeDisplayEnvironment(3, withArgument).platformChosen);
}

void TestDisplayChoice::probeTriesTheNamedDisplays()
{
    QTemporaryDir runtimeDir;
    QVERIFY(runtimeDir.isValid());
    const QByteArray runtime = QFile::encodeName(runtimeDir.path());
    ListeningSocket compositor(runtime + "/wayland-test");
    QVERIFY(compositor.isListening());

    const auto platform = scopedEnv("QT_QPA_PLATFORM", QByteArray());
    const auto runtimeEnv = scopedEnv("XDG_RUNTIME_DIR", runtime);
    const auto handedOver = scopedEnv("WAYLAND_SOCKET", QByteArray());
    // No server has this number; the probe must not hang or abort.
    const auto display = scopedEnv("DISPLAY", ":64999");
    const char *argv[] = {"orvane-font-browser"};

    {
        const auto wayland = scopedEnv("WAYLAND_DISPLAY", "wayland-test");
        const DisplayEnvironment environment = probeDisplayEnvironment(1, argv);
        QCOMPARE(environment.x11Display, QStringLiteral(":64999"));
        QVERIFY(!environment.x11Reachable);
        QCOMPARE(environment.waylandDisplay, QStringLiteral("wayland-test"));
        QVERIFY(environment.waylandReachable);
        QCOMPARE(chooseDisplay(environment).kind, DisplayChoice::Wayland);
    }
    {
        const auto wayland = scopedEnv("WAYLAND_DISPLAY", runtime + "/wayland-test");
        QVERIFY(probeDisplayEnvironment(1, argv).waylandReachable);
    }
    {
        const auto wayland = scopedEnv("WAYLAND_DISPLAY", "wayland-gone");
        const DisplayEnvironment environment = probeDisplayEnvironment(1, argv);
        QVERIFY(!environment.waylandReachable);
        QCOMPARE(chooseDisplay(environment).kind, DisplayChoice::NoDisplay);
    }
    {
        // libwayland finds relative names only under XDG_RUNTIME_DIR.
        const auto wayland = scopedEnv("WAYLAND_DISPLAY", "wayland-test");
        const auto noRuntime = scopedEnv("XDG_RUNTIME_DIR", QByteArray());
        QVERIFY(!probeDisplayEnvironment(1, argv).waylandReachable);
    }
}

ORVANE_TEST_GUILESS_MAIN(TestDisplayChoice)
#include "tst_displaychoice.moc"

// SPDX-License-Identifier: MIT
#include "Application.h"
#include "ProcessEnd.h"
#include "TextFormats.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <stdexcept>

using namespace orvane;

namespace {

// Keeps a test from hanging when the loop under test never ends.
constexpr int loopTimeoutMs = 5000;
// Differs from the 0 that the tests expect from the loop, so a timeout shows up as a failed
// comparison with 99.
constexpr int timedOutCode = 99;

// Refuses to close and counts the requests. An ending that asks the windows to close first would
// raise the count, and could be held up by the refusal.
class StubbornWindow : public QWidget
{
public:
    int closeEvents = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closeEvents;
        event->ignore();
    }
};

// Runs the event loop and returns its exit code, or timedOutCode if nothing ends it in time. The
// timer is local, so it is gone once the loop returns and cannot end a later one.
int execWithTimeout()
{
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &timeout, [] { QCoreApplication::exit(timedOutCode); });
    timeout.start(loopTimeoutMs);
    return QCoreApplication::exec();
}

} // namespace

// The tests run in the order declared here, on the one Application built in main(). Those that
// throw do so from timers, so that the exception rises during event delivery and not in the test
// body, where Qt Test would meet it.
class TestApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identity();
    void toolTipWakeUpDelay();
    void errorBoxStop_data();
    void errorBoxStop();
    void exceptionFromTimerShowsErrorBoxAndCarriesOn_data();
    void exceptionFromTimerShowsErrorBoxAndCarriesOn();
    void errorBoxBelongsToTheActiveWindow();
    void processEndHookIntercepts();
    void quitEndsWithoutClosingWindows();
    void terminationSignalEndsNormally();
};

void TestApplication::identity()
{
    QCOMPARE(Application::applicationTitle(), QStringLiteral("Font Browser"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("orvane-font-browser"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.orvane.FontBrowser"));
    // A display name would be appended to every caption under X11.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
}

void TestApplication::toolTipWakeUpDelay()
{
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    // Only the hint changes; everything else is still drawn by the platform's style.
    QWidget widget;
    QCOMPARE(widget.style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
}

// The rows fit a rule that compares the last character with the full stop: one that sorts after it
// gets a stop added, others do not. In ASCII the stop is 46, so the hyphen (45) stays as it is,
// while the slash (47) and the colon (58) get one. An empty message stays empty.
void TestApplication::errorBoxStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "abc"
                            << "abc.";
    QTest::newRow("digit") << "error 42"
                           << "error 42.";
    QTest::newRow("closing parenthesis") << "x)"
                                         << "x)";
    QTest::newRow("full stop") << "done."
                               << "done.";
    QTest::newRow("exclamation mark") << "stop!"
                                      << "stop!";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("hyphen") << "a-"
                            << "a-";
    QTest::newRow("slash sorts after the stop") << "path/"
                                                << "path/.";
    QTest::newRow("colon") << "a:"
                           << "a:.";
    QTest::newRow("trailing space") << "abc "
                                    << "abc ";
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("Größe") << QString::fromUtf8("Größe.");
    QTest::newRow("empty") << ""
                           << "";
}

void TestApplication::errorBoxStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(withErrorBoxStop(message), shown);
}

// An exception derived from std::exception is shown with its own message, here with the stop
// added. Anything else carries no message to read, so a fixed text is expected.
void TestApplication::exceptionFromTimerShowsErrorBoxAndCarriesOn_data()
{
    QTest::addColumn<bool>("standardException");
    QTest::addColumn<QString>("text");
    QTest::newRow("std::exception") << true << "boom.";
    QTest::newRow("anything else") << false << "Unknown exception.";
}

void TestApplication::exceptionFromTimerShowsErrorBoxAndCarriesOn()
{
    QFETCH(bool, standardException);
    QFETCH(QString, text);

    test::MessageBoxAnswerer answerer;
    // The timer whose tick throws keeps ticking, and so does everything else.
    int ticks = 0;
    QTimer throwing;
    throwing.setInterval(5);
    connect(&throwing, &QTimer::timeout, this, [&] {
        // Only the first tick throws, which is why exactly one box is expected below. The later
        // ticks just count.
        if (++ticks > 1)
            return;
        if (standardException)
            throw std::runtime_error("boom");
        throw 42;
    });
    throwing.start();
    bool laterEventProcessed = false;
    // A separate timer, to show that the loop goes on serving others after the exception.
    QTimer::singleShot(20, this, [&] { laterEventProcessed = true; });

    QTRY_VERIFY(laterEventProcessed);
    // The first tick threw, so a count of 3 means the same timer has fired at least twice since.
    QTRY_VERIFY(ticks >= 3);
    throwing.stop();
    QCOMPARE(answerer.seen.size(), 1);
    const test::SeenBox seen = answerer.seen.constFirst();
    QCOMPARE(seen.caption, QStringLiteral("Font Browser"));
    QCOMPARE(seen.text, text);
    // Wide enough for the whole caption in a bold title bar font, with its buttons.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const int captionWidth = title.horizontalAdvance(seen.caption);
    // The three title heights leave room beside the caption for the buttons. With a caption of 90
    // px and a height of 20 px, the box must be at least 150 px wide.
    QVERIFY2(seen.width >= captionWidth + 3 * title.height(),
             qPrintable(QStringLiteral("%1 px for a %2 px caption").arg(seen.width).arg(captionWidth)));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttonCount, 1);
    QVERIFY(seen.applicationModal);
    // No modal box may be left behind, as it would block the windows of the tests that follow.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestApplication::errorBoxBelongsToTheActiveWindow()
{
    QWidget window;
    window.show();
    window.activateWindow();
    // The box is expected to have the active window as its parent, which cannot be tested where no
    // window becomes active.
    if (!QTest::qWaitForWindowActive(&window))
        QSKIP("This platform does not activate windows");

    test::MessageBoxAnswerer answerer;
    QTimer::singleShot(0, &window, [] { throw std::runtime_error("file write failed"); });
    QTRY_VERIFY(!answerer.seen.isEmpty());
    const test::SeenBox seen = answerer.seen.constFirst();
    QCOMPARE(seen.parent, &window);
    QCOMPARE(seen.text, QStringLiteral("file write failed."));
}

// Reaching the comparison shows that neither call ended the test program; the list shows that both
// codes arrived in order.
void TestApplication::processEndHookIntercepts()
{
    QList<int> codes;
    setProcessEndHook([&codes](int code) { codes << code; });
    endProcess(1);
    endProcess(0);
    // The hook refers to the local list, so it has to be removed before this function returns.
    setProcessEndHook({});
    QCOMPARE(codes, (QList<int>{1, 0}));
}

void TestApplication::quitEndsWithoutClosingWindows()
{
    StubbornWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(!sessionEnding());
    // Posted through a timer because quitting has no effect until the loop is running.
    QTimer::singleShot(0, this, [] { QApplication::quit(); });
    QCOMPARE(execWithTimeout(), 0);
    QCOMPARE(window.closeEvents, 0);
    QVERIFY(window.isVisible());
    QVERIFY(sessionEnding());
}

void TestApplication::terminationSignalEndsNormally()
{
    QObject context;
    installSessionEndHandlers(&context);
    StubbornWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (int signalNumber : {SIGTERM, SIGHUP}) {
        // The default action of both signals is to kill the process, so getting past the loop
        // already shows that they were handled. The exit code of 0 shows that the loop ended in
        // the normal way.
        QTimer::singleShot(0, this, [signalNumber] { std::raise(signalNumber); });
        QCOMPARE(execWithTimeout(), 0);
        QCOMPARE(window.closeEvents, 0);
        QVERIFY(sessionEnding());
    }
}

// The test has its own main() because it needs a real Application as its application object. The
// environment and the fonts are prepared first, so that they are in place when that object is
// built.
int main(int argc, char **argv)
{
    orvane::test::prepareTestEnvironment();
    orvane::test::useFixtureFonts();
    Application app(argc, argv);
    // Not setApplicationIdentity(): the identity under test is the one Application sets.
    QStandardPaths::setTestModeEnabled(true);
    TestApplication test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"

// SPDX-License-Identifier: MIT
#include "OpacitySteps.h"
#include "TimerPacing.h"

#include <QTest>
#include <QTimer>

using namespace orvane;

// Checks the opacity steps and the timer helpers. The step rows take a quint8 up or down by 5 with
// wrapping, and the full runs repeat such steps until a target is hit. The timer tests check the
// 10 ms floor and that a running timer is left alone.
class TestOpacity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void steps_data();
    void steps();
    void fullRunsMeetTheirTargets_data();
    void fullRunsMeetTheirTargets();
    void pacedInterval_data();
    void pacedInterval();
    void setUpTimer();
    void startIfStoppedKeepsARunningTimer();
    void startIfStoppedStartsAStoppedTimer();
};

void TestOpacity::steps_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("up");
    QTest::addColumn<int>("down");
    // The arithmetic is modulo 256: 0 - 5 gives 251, and 255 + 5 = 260 gives 4.
    QTest::newRow("0 wraps down") << 0 << 5 << 251;
    QTest::newRow("255 wraps up") << 255 << 4 << 250;
    QTest::newRow("250 reaches opaque") << 250 << 255 << 245;
    QTest::newRow("80") << 80 << 85 << 75;
    QTest::newRow("3 wraps down") << 3 << 8 << 254;
    QTest::newRow("253 wraps up") << 253 << 2 << 248;
}

void TestOpacity::steps()
{
    QFETCH(int, value);
    QFETCH(int, up);
    QFETCH(int, down);
    QCOMPARE(int(opacityUp(quint8(value))), up);
    QCOMPARE(int(opacityDown(quint8(value))), down);
}

void TestOpacity::fullRunsMeetTheirTargets_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("rising");
    QTest::addColumn<int>("ticks");
    QTest::newRow("fade-in from 0") << 0 << 255 << true << 51;
    // 175 / 5 = 35 steps land exactly on 80.
    QTest::newRow("dim from 255") << 255 << 80 << false << 35;
    QTest::newRow("fade-in from 80") << 80 << 255 << true << 35;
    QTest::newRow("fade-out from 255") << 255 << 0 << false << 51;
    QTest::newRow("fade-out from 80") << 80 << 0 << false << 16;
    // 80 lies above 30, so going down passes below 0 five times: 246 * 5 = 1230 = 5 * 256 - 50.
    QTest::newRow("dim from 30 goes round the byte") << 30 << 80 << false << 246;
}

void TestOpacity::fullRunsMeetTheirTargets()
{
    QFETCH(int, from);
    QFETCH(int, target);
    QFETCH(bool, rising);
    QFETCH(int, ticks);
    quint8 value = quint8(from);
    int steps = 0;
    // Equality ends the run, so the steps must land on the target exactly. The cap turns a target
    // that is never hit into a failed count instead of an endless loop.
    while (value != target && steps < 1000) {
        value = rising ? opacityUp(value) : opacityDown(value);
        ++steps;
    }
    QCOMPARE(steps, ticks);
}

void TestOpacity::pacedInterval_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("paced");
    // A QTimer with interval 0 fires on every pass of the event loop, which the 10 ms floor
    // prevents.
    QTest::newRow("0 never spins") << 0 << 10;
    QTest::newRow("negative") << -5 << 10;
    QTest::newRow("1") << 1 << 10;
    QTest::newRow("5") << 5 << 10;
    QTest::newRow("10") << 10 << 10;
    QTest::newRow("250") << 250 << 250;
}

void TestOpacity::pacedInterval()
{
    QFETCH(int, requested);
    QFETCH(int, paced);
    // The member of the same name hides the function, so the namespace must be spelled out.
    QCOMPARE(orvane::pacedInterval(requested), paced);
}

void TestOpacity::setUpTimer()
{
    QTimer running;
    orvane::setUpTimer(&running, 1, true);
    QVERIFY(running.isActive());
    QCOMPARE(running.interval(), 10);
    QCOMPARE(running.timerType(), Qt::PreciseTimer);

    QTimer stopped;
    orvane::setUpTimer(&stopped, 5, false);
    QVERIFY(!stopped.isActive());
    QCOMPARE(stopped.interval(), 10);
    QCOMPARE(stopped.timerType(), Qt::PreciseTimer);
}

void TestOpacity::startIfStoppedKeepsARunningTimer()
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(2000);
    QTest::qWait(300);
    const int before = timer.remainingTime();
    // After 300 ms about 1700 remain. The bound of 1800 allows some slack, and staying above 0
    // shows that the timer has not run out.
    QVERIFY2(before > 0 && before <= 1800, qPrintable(QString::number(before)));
    startIfStopped(&timer);
    QVERIFY(timer.isActive());
    // A restart would put the remaining time back near the full 2000 ms.
    QVERIFY2(timer.remainingTime() <= before, qPrintable(QString::number(timer.remainingTime())));
}

void TestOpacity::startIfStoppedStartsAStoppedTimer()
{
    QTimer timer;
    orvane::setUpTimer(&timer, 1, false);
    startIfStopped(&timer);
    QVERIFY(timer.isActive());
    QCOMPARE(timer.interval(), 10);
}

QTEST_GUILESS_MAIN(TestOpacity)
#include "tst_opacity.moc"

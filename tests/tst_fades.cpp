// SPDX-License-Identifier: MIT
#include "FontResolver.h"
#include "Opacity.h"
#include "ProcessEnd.h"
#include "Unit1.h"
#include "testsupport.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

// The five fade animations are stepped here by calling their tick handlers
// directly, so every count below is exact and nothing waits on a clock; a few
// tests then let the real event loop run them.

namespace {

QList<int> endedWith;

using Handler = void (TForm1::*)();

QTimer *animation(TForm1 &form, int n)
{
    QTimer *const timers[] = {form.tmr2, form.tmr3, form.tmr4, form.tmr5, form.tmr6};
    return timers[n - 2];
}

void tick(TForm1 &form, int n)
{
    static const Handler handlers[] = {&TForm1::tmr2Timer, &TForm1::tmr3Timer, &TForm1::tmr4Timer, &TForm1::tmr5Timer,
                                       &TForm1::tmr6Timer};
    std::invoke(handlers[n - 2], form);
}

// The numbers (2..6) of the animations that run, e.g. "46".
QString running(TForm1 &form)
{
    QString numbers;
    for (int n = 2; n <= 6; ++n) {
        if (animation(form, n)->isActive())
            numbers += QString::number(n);
    }
    return numbers;
}

// Animation n's timer falls due, as the event loop reports it.
void falls(TForm1 &form, int n)
{
    QTimer *timer = animation(form, n);
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

int shownOpacity(const TForm1 &form)
{
    return form.property("orvaneOpacity").toInt();
}

// A main window whose timers all stand still, at the given opacity.
std::unique_ptr<TForm1> quietForm(int opacity)
{
    auto form = std::make_unique<TForm1>();
    form->tmr1->stop();
    for (int n = 2; n <= 6; ++n)
        animation(*form, n)->stop();
    form->setAlphaBlendValue(quint8(opacity));
    return form;
}

// Ticks animation n until it stops. Returns how many ticks changed the opacity;
// each of them must be one step of 5 round the byte, and the tick that stops
// the timer must leave the opacity alone.
int runToStop(TForm1 &form, int n, bool rising, int limit = 600)
{
    int changes = 0;
    QTimer *timer = animation(form, n);
    for (int i = 0; i < limit && timer->isActive(); ++i) {
        const quint8 before = form.alphaBlendValue();
        tick(form, n);
        if (!timer->isActive()) {
            if (form.alphaBlendValue() != before)
                return -1;
            break;
        }
        const quint8 expected = rising ? quint8(before + 5) : quint8(before - 5);
        if (form.alphaBlendValue() != expected || shownOpacity(form) != expected)
            return -1;
        ++changes;
    }
    return changes;
}

struct Starter
{
    const char *name;
    Handler handler;
    int animation;
};

const Starter starters[] = {
    {"dlgSave1Show", &TForm1::dlgSave1Show, 3},
    {"dlgSave1Close", &TForm1::dlgSave1Close, 2},
    {"dlgColor1Show", &TForm1::dlgColor1Show, 3},
    {"dlgColor1Close", &TForm1::dlgColor1Close, 2},
    {"dlgColor2Show", &TForm1::dlgColor2Show, 3},
    {"dlgColor2Close", &TForm1::dlgColor2Close, 2},
    {"FormClose", &TForm1::FormClose, 4},
    {"refresh", &TForm1::btn2Click, 6},
    {"restore", &TForm1::btn11Click, 6},
    {"panel reset", &TForm1::Reset1Click, 6},
    {"about", &TForm1::btn1Click, 3},
};

} // namespace

class TestFades : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void stateAtCreation();
    void wholeRuns_data();
    void wholeRuns();
    void pulse_data();
    void pulse();
    void closeFadeOut_data();
    void closeFadeOut();
    void eachTickStopsItsRivals_data();
    void eachTickStopsItsRivals();
    void startersStartOneAnimationAndLeaveARunningOneAlone_data();
    void startersStartOneAnimationAndLeaveARunningOneAlone();
    void dialogsDimTheWindowWhileOpen_data();
    void dialogsDimTheWindowWhileOpen();
    void closeDuringAnotherAnimationStillEnds_data();
    void closeDuringAnotherAnimationStillEnds();
    void closeDuringStartUpFadeInEndsWithTheEventLoop();
    void newcomerTicksBeforeTheRunningAnimation_data();
    void newcomerTicksBeforeTheRunningAnimation();
    void dialogOpenedDuringFadeInDimsAndQuickCloseBrightens_data();
    void dialogOpenedDuringFadeInDimsAndQuickCloseBrightens();
};

void TestFades::initTestCase()
{
    orvane::resolveApplicationFont();
    orvane::setProcessEndHook([](int code) { endedWith.append(code); });
}

void TestFades::cleanupTestCase()
{
    orvane::setProcessEndHook({});
}

void TestFades::init()
{
    endedWith.clear();
}

void TestFades::stateAtCreation()
{
    TForm1 form;
    // Invisible from the start: the window gets its opacity before it is ever shown.
    QCOMPARE(int(form.alphaBlendValue()), 0);
    QCOMPARE(form.property("orvaneOpacity"), QVariant(0));
    QCOMPARE(running(form), QStringLiteral("2"));
    // The requested 1 ms and 5 ms are what the platform turns into 10 ms.
    for (int n = 2; n <= 6; ++n) {
        QTimer *timer = animation(form, n);
        QCOMPARE(timer->interval(), 10);
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QVERIFY(!timer->isSingleShot());
    }
}

void TestFades::wholeRuns_data()
{
    QTest::addColumn<int>("animation");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("ticks");
    QTest::newRow("fade-in from 0") << 2 << 0 << 255 << 51;
    QTest::newRow("fade-in from 80") << 2 << 80 << 255 << 35;
    QTest::newRow("fade-in already opaque") << 2 << 255 << 255 << 0;
    QTest::newRow("dim from 255") << 3 << 255 << 80 << 35;
    QTest::newRow("dim already at 80") << 3 << 80 << 80 << 0;
    QTest::newRow("dim from 30 goes round the byte") << 3 << 30 << 80 << 246;
    QTest::newRow("rising pulse half from 80") << 5 << 80 << 255 << 35;
}

void TestFades::wholeRuns()
{
    QFETCH(int, animation);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, ticks);
    auto form = quietForm(from);
    ::animation(*form, animation)->start();

    QCOMPARE(runToStop(*form, animation, animation != 3), ticks);
    QCOMPARE(int(form->alphaBlendValue()), to);
    QCOMPARE(running(*form), QString());
}

void TestFades::pulse_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("down");
    QTest::newRow("from 255") << 255 << 35;
    // Its falling half is at its target on its first tick and hands over at once.
    QTest::newRow("from 80 rises straight back") << 80 << 0;
}

void TestFades::pulse()
{
    QFETCH(int, from);
    QFETCH(int, down);
    auto form = quietForm(from);
    form->tmr6->start();

    QCOMPARE(runToStop(*form, 6, false), down);
    QCOMPARE(int(form->alphaBlendValue()), 80);
    QCOMPARE(running(*form), QStringLiteral("5"));
    QCOMPARE(runToStop(*form, 5, true), 35);
    QCOMPARE(int(form->alphaBlendValue()), 255);
    QCOMPARE(running(*form), QString());
}

void TestFades::closeFadeOut_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("ticks");
    QTest::newRow("from 255") << 255 << 51;
    QTest::newRow("from 80") << 80 << 16;
    QTest::newRow("from 0") << 0 << 0;
}

void TestFades::closeFadeOut()
{
    QFETCH(int, from);
    QFETCH(int, ticks);
    auto form = quietForm(from);
    form->show();

    // The close is refused; the fade-out takes its place.
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QCOMPARE(running(*form), QStringLiteral("4"));

    for (int i = 0; i < ticks; ++i) {
        const quint8 before = form->alphaBlendValue();
        tick(*form, 4);
        QCOMPARE(int(form->alphaBlendValue()), int(quint8(before - 5)));
        QVERIFY2(endedWith.isEmpty(), qPrintable(QStringLiteral("ended after %1 ticks").arg(i + 1)));
    }
    QCOMPARE(int(form->alphaBlendValue()), 0);
    tick(*form, 4);
    QCOMPARE(endedWith, QList<int>{1});
    QCOMPARE(running(*form), QString());
    // Nothing is torn down before the process goes.
    QVERIFY(form->isVisible());
}

void TestFades::eachTickStopsItsRivals_data()
{
    QTest::addColumn<int>("ticking");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<QString>("stillRunning");
    // The close fade-out, once running, outlives every rival.
    QTest::newRow("fade-in") << 2 << 150 << "24";
    QTest::newRow("fade-in at 255") << 2 << 255 << "4";
    QTest::newRow("dim stops only the fade-in") << 3 << 150 << "3456";
    QTest::newRow("dim at 80") << 3 << 80 << "456";
    QTest::newRow("close fade-out") << 4 << 150 << "4";
    QTest::newRow("rising pulse") << 5 << 150 << "45";
    QTest::newRow("rising pulse at 255") << 5 << 255 << "4";
    QTest::newRow("falling pulse") << 6 << 150 << "46";
    QTest::newRow("falling pulse at 80 hands over") << 6 << 80 << "45";
}

void TestFades::eachTickStopsItsRivals()
{
    QFETCH(int, ticking);
    QFETCH(int, opacity);
    QFETCH(QString, stillRunning);
    auto form = quietForm(opacity);
    for (int n = 2; n <= 6; ++n)
        animation(*form, n)->start();

    tick(*form, ticking);
    QCOMPARE(running(*form), stillRunning);
}

void TestFades::startersStartOneAnimationAndLeaveARunningOneAlone_data()
{
    QTest::addColumn<int>("starter");
    QTest::addColumn<int>("animation");
    for (int i = 0; i < int(std::size(starters)); ++i)
        QTest::newRow(starters[i].name) << i << starters[i].animation;
}

void TestFades::startersStartOneAnimationAndLeaveARunningOneAlone()
{
    QFETCH(int, starter);
    QFETCH(int, animation);
    const Handler start = starters[starter].handler;
    auto form = quietForm(255);
    QTimer *timer = ::animation(*form, animation);

    ((*form).*start)();
    QCOMPARE(running(*form), QString::number(animation));
    // Starting does not tick.
    QCOMPARE(int(form->alphaBlendValue()), 255);

    // A restart would put the next tick a whole interval away again.
    QTest::qSleep(6);
    const int remaining = timer->remainingTime();
    QVERIFY(remaining >= 0 && remaining <= 5);
    ((*form).*start)();
    QCOMPARE(running(*form), QString::number(animation));
    QVERIFY2(timer->remainingTime() <= remaining,
             qPrintable(QStringLiteral("restarted: %1 ms left, %2 before").arg(timer->remainingTime()).arg(remaining)));
}

void TestFades::dialogsDimTheWindowWhileOpen_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("button");
    QTest::newRow("save") << "dlgSave1" << 9;
    QTest::newRow("sample colour") << "dlgColor1" << 14;
    QTest::newRow("background colour") << "dlgColor2" << 15;
}

void TestFades::dialogsDimTheWindowWhileOpen()
{
    QFETCH(QString, dialog);
    QFETCH(int, button);
    auto form = quietForm(255);
    form->show();

    int whileOpen = -1;
    QString opened;
    orvane::test::whenModal([&](QWidget *modal) {
        opened = modal->objectName();
        // Steady at 80 first, to see the whole dim.
        if (QTest::qWaitFor([&] { return !form->tmr3->isActive(); }, 5000))
            whileOpen = form->alphaBlendValue();
        modal->close();
    });
    // Through the buttons: the dialogs come into being on first use.
    if (button == 9)
        form->btn9Click();
    else if (button == 14)
        form->btn14Click();
    else
        form->btn15Click();
    QCOMPARE(opened, dialog);
    QCOMPARE(whileOpen, 80);
    QTRY_COMPARE_WITH_TIMEOUT(int(form->alphaBlendValue()), 255, 5000);
    // The fade-in stops on the tick after the one that reached 255.
    QTRY_COMPARE_WITH_TIMEOUT(running(*form), QString(), 1000);
}

void TestFades::closeDuringAnotherAnimationStillEnds_data()
{
    QTest::addColumn<int>("rival");
    QTest::addColumn<int>("from");
    QTest::newRow("start-up fade-in") << 2 << 0;
    QTest::newRow("fade-in from 80") << 2 << 80;
    QTest::newRow("dim") << 3 << 255;
    QTest::newRow("falling pulse") << 6 << 255;
    QTest::newRow("rising pulse") << 5 << 80;
}

// A close request must never be lost, even when the animation that was running
// ticks before the fade-out's first tick.
void TestFades::closeDuringAnotherAnimationStillEnds()
{
    QFETCH(int, rival);
    QFETCH(int, from);
    auto form = quietForm(from);
    form->show();
    animation(*form, rival)->start();
    QVERIFY(!form->close());

    // One round: every running animation ticks once, the rival first.
    QList<int> order{rival};
    for (int n = 2; n <= 6; ++n) {
        if (n != rival)
            order.append(n);
    }
    for (int round = 0; round < 1000 && endedWith.isEmpty(); ++round) {
        for (int n : order) {
            if (animation(*form, n)->isActive())
                tick(*form, n);
        }
        QVERIFY2(form->tmr4->isActive() || !endedWith.isEmpty(),
                 qPrintable(QStringLiteral("close fade-out stopped in round %1").arg(round)));
    }
    QCOMPARE(endedWith, QList<int>{1});
    QCOMPARE(int(form->alphaBlendValue()), 0);
    QCOMPARE(running(*form), QString());
}

void TestFades::closeDuringStartUpFadeInEndsWithTheEventLoop()
{
    TForm1 form;
    form.show();
    QTest::qWait(30);
    QVERIFY(form.tmr2->isActive());
    QVERIFY(form.alphaBlendValue() < 255);
    QVERIFY(!form.close());
    QTRY_COMPARE_WITH_TIMEOUT(endedWith, QList<int>{1}, 5000);
    QCOMPARE(int(form.alphaBlendValue()), 0);
    QVERIFY(form.isVisible());
    QCOMPARE(running(form), QString());
}

void TestFades::newcomerTicksBeforeTheRunningAnimation_data()
{
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("starter");
    QTest::addColumn<bool>("runningFallsDueFirst");
    QTest::addColumn<int>("winner");
    QTest::addColumn<int>("target");
    // A dialog opened while the window fades in dims it from where it stands...
    for (bool first : {true, false}) {
        const char *order = first ? "running timer due first" : "newcomer's timer due first";
        QTest::addRow("dialog shown during fade-in, %s", order) << 2 << 100 << 0 << first << 3 << 80;
        // ...and one closed before the dim has finished brings it back to 255.
        QTest::addRow("dialog closed during dim, %s", order) << 3 << 200 << 1 << first << 2 << 255;
        QTest::addRow("close during pulse, %s", order) << 6 << 200 << 6 << first << 4 << 0;
        QTest::addRow("restore during fade-in, %s", order) << 2 << 100 << 8 << first << 6 << 80;
        QTest::addRow("about during fade-in, %s", order) << 2 << 100 << 10 << first << 3 << 80;
    }
}

void TestFades::newcomerTicksBeforeTheRunningAnimation()
{
    QFETCH(int, runs);
    QFETCH(int, from);
    QFETCH(int, starter);
    QFETCH(bool, runningFallsDueFirst);
    QFETCH(int, winner);
    QFETCH(int, target);
    auto form = quietForm(from);
    animation(*form, runs)->start();
    falls(*form, runs);
    const quint8 before = form->alphaBlendValue();

    std::invoke(starters[starter].handler, *form);
    QString both = QString::number(runs) + QString::number(winner);
    std::sort(both.begin(), both.end());
    QCOMPARE(running(*form), both);
    falls(*form, runningFallsDueFirst ? runs : winner);
    QCOMPARE(running(*form), QString::number(winner));
    const bool rising = target > int(before);
    QCOMPARE(int(form->alphaBlendValue()), int(rising ? quint8(before + 5) : quint8(before - 5)));

    // The rest of the way, with the loser never coming back.
    for (int i = 0; i < 300 && animation(*form, winner)->isActive() && endedWith.isEmpty(); ++i)
        falls(*form, winner);
    QCOMPARE(int(form->alphaBlendValue()), target);
    QCOMPARE(running(*form), winner == 6 ? QStringLiteral("5") : QString());
}

void TestFades::dialogOpenedDuringFadeInDimsAndQuickCloseBrightens_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("save") << 9;
    QTest::newRow("sample colour") << 14;
    QTest::newRow("background colour") << 15;
}

// The same with the real event loop and real dialogs, opened while the
// start-up fade-in runs and closed again while the window is still dimming.
void TestFades::dialogOpenedDuringFadeInDimsAndQuickCloseBrightens()
{
    QFETCH(int, button);
    TForm1 form;
    form.tmr1->stop();
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(form.alphaBlendValue() >= 100, 5000);
    QVERIFY(form.tmr2->isActive());

    int atOpening = -1;
    int lowest = 255;
    bool stillDimming = false;
    orvane::test::whenModal([&](QWidget *modal) {
        atOpening = form.alphaBlendValue();
        const bool dimmed = QTest::qWaitFor(
            [&] {
                lowest = qMin(lowest, int(form.alphaBlendValue()));
                return lowest <= atOpening - 10;
            },
            5000);
        stillDimming = dimmed && form.tmr3->isActive() && form.alphaBlendValue() > 80;
        modal->close();
    });
    if (button == 9)
        form.btn9Click();
    else if (button == 14)
        form.btn14Click();
    else
        form.btn15Click();
    QVERIFY2(atOpening > 80 && lowest <= atOpening - 10,
             qPrintable(QStringLiteral("%1 -> %2").arg(atOpening).arg(lowest)));
    QVERIFY(stillDimming);
    QTRY_COMPARE_WITH_TIMEOUT(running(form), QString(), 5000);
    QCOMPARE(int(form.alphaBlendValue()), 255);
}

ORVANE_TEST_MAIN(TestFades, "Arial", "Trebuchet MS")

#include "tst_fades.moc"

// SPDX-License-Identifier: MIT
#include "Opacity.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

using namespace orvane;

// Applies several opacity bytes to an exposed window and checks that no warning was caught and
// that the last byte is recorded in the window's property.
class TestWindowOpacity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void applyRecordsTheByteWithoutWarnings();
};

void TestWindowOpacity::applyRecordsTheByteWithoutWarnings()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Declared outside the block so that the messages outlive the catcher.
    QStringList caughtWarnings;
    {
        const orvane::test::WarningCatcher catcher;
        for (int value : {0, 80, 255})
            applyWindowOpacity(&window, quint8(value));
        // Differs from the values before it, so the checks below can only match the last call.
        applyWindowOpacity(&window, 125);
        caughtWarnings = catcher.messages();
    }

    QVERIFY2(caughtWarnings.isEmpty(), qPrintable(caughtWarnings.join(QLatin1Char('\n'))));
    QCOMPARE(window.property("orvaneOpacity").toInt(), 125);
    // Only under xcb is the opacity read back from the window; rounding undoes the loss in 125 /
    // 255.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QCOMPARE(qRound(window.windowOpacity() * 255), 125);
}

ORVANE_TEST_MAIN(TestWindowOpacity)
#include "tst_windowopacity.moc"

// SPDX-License-Identifier: MIT
// Where windows go on the screen, frame included, worked out from their
// geometry alone: no window manager needed.
#include "WindowFrame.h"

#include <QTest>

class TestWindowFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void centred_data();
    void centred();
    void thirdDown_data();
    void thirdDown();
};

void TestWindowFrame::centred_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");

    QTest::newRow("no frame") << QSize(745, 552) << QMargins() << QRect(0, 0, 1280, 1024) << QPoint(267, 236);
    // An uneven frame: the title bar is on top only.
    QTest::newRow("title bar") << QSize(745, 552) << QMargins(1, 24, 1, 1) << QRect(0, 0, 1280, 1024)
                               << QPoint(266, 223);
    // A panel along the top, or a second screen: the area does not start at 0,0.
    QTest::newRow("area off the origin") << QSize(417, 275) << QMargins(4, 20, 4, 4) << QRect(1280, 30, 1920, 1050)
                                         << QPoint(1280 + 747, 30 + 375);
    // Larger than the area: the frame sticks out evenly on both sides.
    QTest::newRow("larger than the area") << QSize(900, 700) << QMargins() << QRect(0, 0, 800, 600) << QPoint(-50, -50);
}

void TestWindowFrame::centred()
{
    QFETCH(QSize, client);
    QFETCH(QMargins, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    QCOMPARE(orvane::centredFramePosition(client, frame, area), expected);
}

void TestWindowFrame::thirdDown_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QMargins>("guess");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");

    const QRect screen(0, 0, 1280, 1024);
    const QMargins guess(1, 24, 1, 1);
    // Framed: the frame is moved, the guess plays no part.
    QTest::newRow("framed") << QRect(10, 10, 602, 425) << QRect(11, 34, 600, 400) << guess << screen
                            << QPoint(339, 199);
    // Not framed yet: the client area goes where it will be inside the frame to come.
    QTest::newRow("not framed, guessed") << QRect(0, 0, 600, 400) << QRect(0, 0, 600, 400) << guess << screen
                                         << QPoint(339 + 1, 199 + 24);
    // Nothing to guess from (no window manager): the client area is the frame.
    QTest::newRow("no frames at all") << QRect(0, 0, 600, 400) << QRect(0, 0, 600, 400) << QMargins() << screen
                                      << QPoint(340, 208);
    QTest::newRow("second screen") << QRect(5, 5, 602, 425) << QRect(6, 29, 600, 400) << guess
                                   << QRect(1280, 0, 1920, 1080) << QPoint(1280 + 659, 218);
}

void TestWindowFrame::thirdDown()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, client);
    QFETCH(QMargins, guess);
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    QCOMPARE(orvane::thirdDownPosition(frame, client, guess, area), expected);
}

QTEST_GUILESS_MAIN(TestWindowFrame)
#include "tst_windowframe.moc"

// SPDX-License-Identifier: MIT
#include "GlyphFont.h"

#include "testsupport.h"

#include <QFontMetricsF>
#include <QtTest>

// Checks how orvane::fontAtGlyphSize turns a positive, zero or negative point count into a font at
// 96 dpi with a default height of 9 points. One test compares single results with a table, the
// other checks that counts further below zero give ever larger fonts.
class TestGlyphFont : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sizes_data();
    void sizes();
    void growsAgainBelowZero();
};

void TestGlyphFont::sizes_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("cellHeight");
    QTest::newRow("48 points") << 48 << 48 << -1;
    QTest::newRow("8 points") << 8 << 8 << -1;
    QTest::newRow("0 is the default height") << 0 << 9 << -1;
    // -2 points make 2 x 96 / 72 = 2.67, so a cell of 3 px. The -1 under pointSize sends the row
    // to the cell height branch of sizes().
    QTest::newRow("-2: cell of 3 px") << -2 << -1 << 3;
    QTest::newRow("-12: cell of 16 px") << -12 << -1 << 16;
    QTest::newRow("-102: cell of 136 px") << -102 << -1 << 136;
}

void TestGlyphFont::sizes()
{
    QFETCH(int, points);
    QFETCH(int, pointSize);
    QFETCH(int, cellHeight);
    QFont base(QStringLiteral("Arial"));
    const QFont font = orvane::fontAtGlyphSize(base, points, 96.0, 9.0);
    QCOMPARE(font.family(), QStringLiteral("Arial"));
    if (pointSize > 0) {
        QCOMPARE(font.pointSize(), pointSize);
    } else {
        QVERIFY(font.pixelSize() > 0);
        QVERIFY2(qAbs(QFontMetricsF(font).height() - cellHeight) <= 1.5,
                 qPrintable(QString::number(QFontMetricsF(font).height())));
    }
}

void TestGlyphFont::growsAgainBelowZero()
{
    const QFont base(QStringLiteral("Arial"));
    // Starting from 0 means that even -2 points must give at least 1 px.
    int previous = 0;
    for (int points = -2; points >= -52; points -= 10) {
        const int pixels = orvane::fontAtGlyphSize(base, points, 96.0, 9.0).pixelSize();
        QVERIFY2(pixels > previous, qPrintable(QStringLiteral("%1 points: %2 px").arg(points).arg(pixels)));
        previous = pixels;
    }
}

ORVANE_TEST_MAIN(TestGlyphFont, "Arial")
#include "tst_glyphfont.moc"

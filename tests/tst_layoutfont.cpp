// SPDX-License-Identifier: MIT
#include "AutoLabel.h"
#include "FontResolver.h"
#include "Unit1.h"
#include "Unit2.h"
#include "testsupport.h"

#include <QFontInfo>
#include <QTest>

#include <memory>

// The layout's 11 px sans face is not installed anywhere here. Its captions
// sit at fixed places beside other controls, so the face drawn for it must
// not be wider than the original: a family with its metrics is taken before
// fontconfig's general answer. The fixture set holds one such family and the
// pool's widest face, which is what the general answer gives here.

namespace {

const QString twin = QStringLiteral("Liberation Sans");

} // namespace

class TestLayoutFont : public QObject
{
    Q_OBJECT

public:
    // Runs before the application exists: fontconfig reads the set only once.
    static void initMain()
    {
        const QString dir = orvane::test::fixtureFontDir();
        if (!orvane::test::makeFixtureFont(dir + QStringLiteral("/Twin-Regular.ttf"), twin)
            || !orvane::test::makeFixtureFont(dir + QStringLiteral("/Twin-Bold.ttf"), twin, QStringLiteral("Bold")))
            qFatal("cannot make the fixture fonts");
        orvane::test::cacheFixtureFonts();
    }

private Q_SLOTS:
    void initTestCase();
    void sansFaceTakesTheMetricTwin();
    void captionsStayClearOfTheirNeighbours_data();
    void captionsStayClearOfTheirNeighbours();

private:
    std::unique_ptr<TForm1> m_form;
};

void TestLayoutFont::initTestCase()
{
    orvane::resolveApplicationFont();
    m_form = std::make_unique<TForm1>();
    Form1 = m_form.get();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestLayoutFont::sansFaceTakesTheMetricTwin()
{
    QCOMPARE(orvane::installedFamilyFor(QStringLiteral("MS Sans Serif")), twin);
    QCOMPARE(QFontInfo(m_form->lbl6->font()).family(), twin);
    QCOMPARE(QFontInfo(m_form->btn5->font()).family(), twin);
    // The About window names its face the same way.
    Taboutwin1 about;
    QCOMPARE(QFontInfo(about.btn1->font()).family(), twin);
}

void TestLayoutFont::captionsStayClearOfTheirNeighbours_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("neighbour");
    QTest::newRow("sample size") << "lbl6"
                                 << "trckbr1";
    QTest::newRow("sample text") << "lbl8"
                                 << "edt2";
    QTest::newRow("index") << "lbl9"
                           << "edt3";
    QTest::newRow("font") << "lbl10"
                          << "edt4";
    QTest::newRow("total") << "lbl2"
                           << "lbl3";
}

void TestLayoutFont::captionsStayClearOfTheirNeighbours()
{
    QFETCH(QString, caption);
    QFETCH(QString, neighbour);
    const auto *label = m_form->findChild<AutoLabel *>(caption);
    const auto *next = m_form->findChild<QWidget *>(neighbour);
    QVERIFY(label && next);
    QCOMPARE(label->parentWidget(), next->parentWidget());
    // Drawn from the label's left edge, its text must end before the neighbour begins.
    const int textEnd = label->x() + label->fontMetrics().horizontalAdvance(label->displayedText());
    QVERIFY2(textEnd <= next->x() && label->geometry().right() < next->x(),
             qPrintable(QStringLiteral("\"%1\" ends at %2, %3 begins at %4")
                            .arg(label->displayedText())
                            .arg(qMax(textEnd, label->geometry().right() + 1))
                            .arg(neighbour)
                            .arg(next->x())));
}

ORVANE_TEST_MAIN(TestLayoutFont, "Golf Display")

#include "tst_layoutfont.moc"

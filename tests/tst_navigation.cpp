// SPDX-License-Identifier: MIT
#include "AutoLabel.h"
#include "FontResolver.h"
#include "ScreenFonts.h"
#include "Unit1.h"
#include "testsupport.h"

#include <QFontInfo>
#include <QTest>

#include <climits>
#include <memory>

using namespace orvane;

namespace {

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

// Drives the font list through its buttons, edit fields and Refresh, and checks what the window
// shows afterwards. Each test gets a new window from init, so selections and typed text do not
// carry over. select moves the list directly and verifyShows compares the places that echo the
// selection, so a test only has to give a row.
class TestNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void nextAndPreviousWrap();
    void goToFont_data();
    void goToFont();
    void goToIndex_data();
    void goToIndex();
    void refreshStartsOverAndKeepsTheSamples();
    void refreshWithoutAChangeKeepsTheCatalogue();

private:
    int count() const { return form->lst1->count(); }
    // The match is exact and gives -1 for a missing name, which verifyShows then reports as a
    // missing row.
    int rowOf(const QString &name) const { return orvane::test::listItems(form->lst1).indexOf(name); }
    void select(int row);
    // The window shows entry row everywhere the selection is echoed.
    void verifyShows(int row);

    std::unique_ptr<TForm1> form;
};

void TestNavigation::initTestCase()
{
    resolveApplicationFont();
}

void TestNavigation::init()
{
    form = std::make_unique<TForm1>();
    Form1 = form.get();
}

void TestNavigation::cleanup()
{
    form.reset();
}

void TestNavigation::select(int row)
{
    form->lst1->setCurrentRow(row);
    verifyShows(row);
}

void TestNavigation::verifyShows(int row)
{
    // item is null outside the list, so it is checked before its text is read. Rows count from 0
    // and the window from 1: row 3 shows as index 4. A failed check returns from this helper only;
    // the calling test runs on.
    const QListWidgetItem *item = form->lst1->item(row);
    QVERIFY2(item, qPrintable(QStringLiteral("no row %1 of %2").arg(row).arg(form->lst1->count())));
    const QString name = item->text();
    QCOMPARE(form->lst1->currentRow(), row);
    QCOMPARE(form->lbl3->caption(),
             QStringLiteral("Selected Font : %1  |  Index : %2/%3").arg(name).arg(row + 1).arg(count()));
    QCOMPARE(form->edt3->text(), QString::number(row + 1));
    QCOMPARE(form->edt4->text(), name);
    // QFontInfo tells the family really used for drawing, not the one asked for, so the expected
    // name comes from drawingFamilyFor and not from the list.
    QCOMPARE(QFontInfo(form->lbl7->font()).family(), drawingFamilyFor(name));
}

void TestNavigation::nextAndPreviousWrap()
{
    // With two entries row 1 would also be the last row, and the cases below would run together.
    QVERIFY(count() > 2);
    const int last = count() - 1;

    form->btn3->click();
    verifyShows(1);
    select(last);
    form->btn3->click();
    verifyShows(0);

    form->btn4->click();
    verifyShows(last);
    form->btn4->click();
    verifyShows(last - 1);
}

void TestNavigation::goToFont_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found"); // empty: nothing changes

    // Case is ignored, and the field then takes the list's own spelling.
    QTest::newRow("lower case") << "arial"
                                << "Arial";
    QTest::newRow("upper case") << "ARIAL"
                                << "Arial";
    // The whole name is needed: a beginning finds nothing, and a trailing blank is not trimmed.
    QTest::newRow("last letter missing") << "Aria"
                                         << "";
    QTest::newRow("trailing blank") << "Arial "
                                    << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("default") << "DEFAULT"
                             << "Default";
    QTest::newRow("at sign") << "@vertical fixture"
                             << "@Vertical Fixture";
    QTest::newRow("non-ASCII") << QString::fromUtf8("zürich grotesk") << QString::fromUtf8("Zürich Grotesk");
}

void TestNavigation::goToFont()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);

    // None of the names to be found is this one, so a successful search has to move the selection.
    const int start = rowOf(QStringLiteral("Echo Serif"));
    QVERIFY(start >= 0);
    select(start);
    const QString status = form->lbl3->caption();
    form->edt4->setText(typed);
    form->btn6->click();
    if (found.isEmpty()) {
        QCOMPARE(form->lst1->currentRow(), start);
        QCOMPARE(form->lbl3->caption(), status);
        QCOMPARE(form->edt3->text(), QString::number(start + 1));
        QCOMPARE(form->edt4->text(), typed);
    } else {
        verifyShows(rowOf(found));
    }
}

void TestNavigation::goToIndex_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown"); // 1-based; 0: nothing changes, the text stays

    // Qt Test calls the data function before init, so no window exists here and the count comes
    // from the catalogue.
    const int entries = screenFonts().count();
    QTest::newRow("6") << "6" << 6;
    QTest::newRow("first") << "1" << 1;
    QTest::newRow("last") << QString::number(entries) << entries;
    QTest::newRow("leading blanks and a sign") << "  +6" << 6;
    QTest::newRow("hexadecimal 0x") << "0x6" << 6;
    QTest::newRow("hexadecimal $") << "$a" << 10;
    // Text that cannot be read as a number counts as 1 and goes to the first entry, while a number
    // outside the list is ignored.
    QTest::newRow("a letter counts as 1") << "a" << 1;
    QTest::newRow("empty counts as 1") << "" << 1;
    QTest::newRow("trailing blank counts as 1") << "6 " << 1;
    // One above the largest int, 2147483647, so it is unreadable and goes to 1; the largest int
    // itself is readable and is ignored as out of range.
    QTest::newRow("beyond 32 bits counts as 1") << "2147483648" << 1;
    QTest::newRow("0 is ignored") << "0" << 0;
    QTest::newRow("00") << "00" << 0;
    QTest::newRow("-0") << "-0" << 0;
    QTest::newRow("0x0") << "0x0" << 0;
    QTest::newRow("-3") << "-3" << 0;
    QTest::newRow("count + 1") << QString::number(entries + 1) << 0;
    QTest::newRow("largest int") << "2147483647" << 0;
    QTest::newRow("smallest int") << QString::number(INT_MIN) << 0;
}

void TestNavigation::goToIndex()
{
    QFETCH(QString, typed);
    QFETCH(int, shown);

    // Row 3 is index 4, which no row of the table asks for, so every accepted input must move the
    // selection.
    select(3);
    const QString status = form->lbl3->caption();
    const QString name = form->edt4->text();
    form->edt3->setText(typed);
    form->btn5->click();
    if (shown > 0) {
        verifyShows(shown - 1);
    } else {
        QCOMPARE(form->lst1->currentRow(), 3);
        QCOMPARE(form->lbl3->caption(), status);
        QCOMPARE(form->edt3->text(), typed);
        QCOMPARE(form->edt4->text(), name);
    }
}

void TestNavigation::refreshStartsOverAndKeepsTheSamples()
{
    const QStringList fonts = orvane::test::listItems(form->lst1);
    select(4);
    form->lst2->setCurrentRow(20);
    // Row 0 holds character 33, the exclamation mark, so row 20 holds 53, the digit 5.
    QCOMPARE(form->lbl11->caption(), QString(QChar(33 + 20)));
    form->edt2->setText(QStringLiteral("Sphinx of black quartz"));
    form->trckbr1->setValue(30);
    QList<AutoLabel *> samples = {form->lbl7, form->lbl1, form->lbl4, form->lbl5};
    for (AutoLabel *label : samples)
        setTextColour(label, Qt::darkRed);
    QPalette back = form->pnl1->palette();
    back.setColor(QPalette::Window, Qt::darkBlue);
    form->pnl1->setPalette(back);
    // Taken after the slider has moved, so it is the size Refresh has to leave alone.
    const int glyphPoints = form->lbl11->font().pointSize();

    form->btn2->click();

    // From here the lists and selections must be back at their start; from the edt2 check on, the
    // samples' text, size and colours must have survived.
    QCOMPARE(orvane::test::listItems(form->lst1), fonts);
    QCOMPARE(form->lbl2->caption(), QStringLiteral("Total Fonts : %1").arg(fonts.size()));
    verifyShows(0);
    QCOMPARE(form->lst2->count(), 90);
    QCOMPARE(form->lst2->currentRow(), 0);
    QCOMPARE(form->lbl11->caption(), QStringLiteral("!"));
    QCOMPARE(form->lst2->toolTip(), QStringLiteral("Keybord Charactor : !"));

    QCOMPARE(form->edt2->text(), QStringLiteral("Sphinx of black quartz"));
    QCOMPARE(form->trckbr1->value(), 30);
    for (AutoLabel *label : samples) {
        QCOMPARE(label->font().pointSize(), 30);
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::darkRed));
    }
    QCOMPARE(form->pnl1->palette().color(QPalette::Window), QColor(Qt::darkBlue));
    QCOMPARE(form->lbl11->font().pointSize(), glyphPoints);

    // And again: nothing piles up.
    form->btn2->click();
    QCOMPARE(orvane::test::listItems(form->lst1), fonts);
    QCOMPARE(form->lst2->count(), 90);
}

void TestNavigation::refreshWithoutAChangeKeepsTheCatalogue()
{
    FontCatalogue &fonts = screenFonts();
    QVERIFY(fonts.isBuilt());
    // Copying a QStringList shares its data, so this also keeps the first block alive, and a new
    // list could not reuse its address.
    const QStringList before = fonts.names();
    // Built again, the list would live in a new block of memory.
    const QString *cached = fonts.names().constData();
    form->btn2->click();
    QVERIFY(fonts.isBuilt());
    QCOMPARE(fonts.names().constData(), cached);
    QCOMPARE(fonts.names(), before);
    QCOMPARE(orvane::test::listItems(form->lst1), before);
}

ORVANE_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"

// SPDX-License-Identifier: MIT
#include "AutoLabel.h"
#include "FontResolver.h"
#include "ScreenFonts.h"
#include "ScrollBox.h"
#include "Unit1.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextLayout>

#include <memory>

using namespace orvane;

namespace {

// Sorted as the program sorts them: case-insensitively, "Default" among them.
const QStringList poolCatalogue = {
    QStringLiteral("@Vertical Fixture"), QStringLiteral("Arial"),
    QStringLiteral("Bitstream Fixture"), QStringLiteral("courier fixture"),
    QStringLiteral("Default"),           QStringLiteral("Delta Sans"),
    QStringLiteral("Echo Serif"),        QStringLiteral("Foxtrot Mono"),
    QStringLiteral("Golf Display"),      QStringLiteral("Trebuchet MS"),
    QString::fromUtf8("Zürich Grotesk"),
};

// QFontInfo tells which family the font matching settled on, not the one asked for, so a fallback
// face shows up here as a different name.
QString familyOf(const QWidget *widget)
{
    return QFontInfo(widget->font()).family();
}

// Accelerator markers stay in, so lbl9 gives "&Index :" and not "Index :". A widget of a class not
// listed here gives an empty string; layout_data() marks such rows with "*".
QString textOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const AutoLabel *>(widget))
        return label->caption();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    return QString();
}

QStringList itemsOf(const QListWidget *list)
{
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items.append(list->item(row)->text());
    return items;
}

// Everything about a widget's font and colour that choosing a face must keep.
struct Look
{
    double pointSize;
    bool bold;
    bool italic;
    bool underline;
    QColor colour;

    // Copies the values out of the widget, so a Look taken before a selection is unaffected by it
    // and can be compared afterwards.
    explicit Look(const QWidget *widget)
        : pointSize(widget->font().pointSizeF())
        , bold(widget->font().bold())
        , italic(widget->font().italic())
        , underline(widget->font().underline())
        , colour(widget->palette().color(QPalette::WindowText))
    {}
    bool operator==(const Look &other) const
    {
        // The sizes are compared exactly on purpose: a new face must carry the old size over
        // unchanged, not nearly so.
        return pointSize == other.pointSize && bold == other.bold && italic == other.italic
               && underline == other.underline && colour == other.colour;
    }
};

// grab() renders the widget into an image, so nothing is read from the screen. Pixels darker than
// mid grey count as ink; the result is 0 if the text was not drawn or is too light.
int darkPixels(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    return dark;
}

// The components that take a face of the selected font.
QList<QWidget *> faceTakers(TForm1 *form)
{
    // The order is fixed, as choosingAnEntryShowsItsFace() pairs the widgets before and after a
    // selection by their index.
    return {form->lbl1, form->lbl4, form->lbl5, form->lbl7, form->lbl11, form->lst2};
}

} // namespace

// All tests work on one window, and Qt Test runs the slots in the order they are declared. Each
// test therefore starts from what the one before left behind: startUp() has to come first to see
// the untouched window, and tests that move the selection or the page put it back where later ones
// depend on it.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void startUp();
    void choosingAnEntryShowsItsFace();
    void facesAreReallyDrawn();
    void defaultDrawsWithThePlatformFace();
    void noSelectionChangesNothing();
    void selectionNeverClears();
    void hintNamesTheSelectedFont();
    void statusLineHoldsAnyName_data();
    void statusLineHoldsAnyName();
    void ampersandGlyph();
    void tabOrder();
    void goAcceleratorPressesTheFirstGoButton();
    void samplesAcceleratorFocusesTheFirstControlInSight();
    void fixedFrame();
    void layout_data();
    void layout();
    void pages();
    void fonts_data();
    void fonts();
    void clockLabel();
    void listRowHeights();
    void characterListHasFourColumns();

private:
    // Goes through the list widget, so the window's own reaction to a changed row runs. Selecting
    // the row that is already current emits no change signal. A failed check inside returns from
    // this helper only: the failure is recorded, but the calling test goes on.
    void select(int row);
    std::unique_ptr<TForm1> form;
};

void TestMainWindow::initTestCase()
{
    // Comes before the window is made, so that the window is built with the resolved font already
    // in place.
    resolveApplicationFont();
    form = std::make_unique<TForm1>();
    // Form1 merely points at the window; the unique_ptr owns it until cleanupTestCase().
    Form1 = form.get();
}

void TestMainWindow::cleanupTestCase()
{
    // Widgets must be destroyed while the application object still exists, so this is not left to
    // the destructor of the test object.
    form.reset();
}

void TestMainWindow::select(int row)
{
    form->lst1->setCurrentRow(row);
    QCOMPARE(form->lst1->currentRow(), row);
}

void TestMainWindow::startUp()
{
    const int count = poolCatalogue.size();
    // Order matters as well as content: the other tests address entries by row, such as 3 for
    // "courier fixture" and 7 for "Foxtrot Mono".
    QCOMPARE(screenFonts().names(), poolCatalogue);
    QCOMPARE(itemsOf(form->lst1), poolCatalogue);
    QCOMPARE(form->lbl2->caption(), QStringLiteral("Total Fonts : %1").arg(count));

    QCOMPARE(form->lst1->currentRow(), 0);
    // Rows count from 0 but the line counts from 1, so row 0 of the 11 names reads "Index : 1/11".
    QCOMPARE(form->lbl3->caption(),
             QStringLiteral("Selected Font : %1  |  Index : 1/%2").arg(poolCatalogue.first()).arg(count));
    QCOMPARE(form->edt3->text(), QStringLiteral("1"));
    QCOMPARE(form->edt4->text(), poolCatalogue.first());
    QCOMPARE(familyOf(form->lbl7), poolCatalogue.first());
    // Creation ends with the size rule, not the selection rule.
    QCOMPARE(form->pnl1->width(), form->lbl7->width() + 140);

    // The list runs from character 33, "!", to 33 + 89 = 122, "z". The row of a character is its
    // code less 33.
    QCOMPARE(form->lst2->count(), 90);
    for (int row = 0; row < 90; ++row)
        QCOMPARE(form->lst2->item(row)->text(), QString(QChar(33 + row)));
    QCOMPARE(form->lst2->currentRow(), 0);
    QCOMPARE(form->lbl11->caption(), QStringLiteral("!"));
    QCOMPARE(form->lbl11->displayedText(), QStringLiteral("!"));
    QCOMPARE(form->lst2->toolTip(), QStringLiteral("Keybord Charactor : !"));
}

void TestMainWindow::choosingAnEntryShowsItsFace()
{
    // Taken before the selection, while the widgets still wear the previous face: size, weight,
    // slant, underline and colour have to survive the change.
    QList<Look> before;
    for (QWidget *widget : faceTakers(form.get()))
        before.append(Look(widget));
    const QFont listFont = form->lst1->font();

    select(5);
    const QString name = poolCatalogue.at(5);
    QCOMPARE(form->lbl3->caption(),
             QStringLiteral("Selected Font : %1  |  Index : 6/%2").arg(name).arg(poolCatalogue.size()));
    QCOMPARE(form->edt3->text(), QStringLiteral("6"));
    QCOMPARE(form->edt4->text(), name);
    // The boxes show the start of what was written into them.
    QCOMPARE(form->edt3->cursorPosition(), 0);
    QCOMPARE(form->edt4->cursorPosition(), 0);

    const QList<QWidget *> takers = faceTakers(form.get());
    for (int i = 0; i < takers.size(); ++i) {
        QWidget *widget = takers.at(i);
        QVERIFY2(familyOf(widget) == name, qPrintable(widget->objectName() + ": " + familyOf(widget)));
        QVERIFY2(Look(widget) == before.at(i), qPrintable(widget->objectName()));
    }
    // The list of names keeps its own face, or the names would become unreadable with a symbol
    // font.
    QCOMPARE(form->lst1->font(), listFont);
    // A selection leaves 100 pixels beside the label, where startUp() found 140.
    QCOMPARE(form->pnl1->width(), form->lbl7->width() + 100);
}

void TestMainWindow::facesAreReallyDrawn()
{
    // The fixture faces differ in width: Echo Serif is 1.4 times, Delta Sans
    // 0.9 times as wide as Arial. A fallback face would give equal widths.
    const QList<AutoLabel *> labels = {form->lbl7, form->lbl1, form->lbl4, form->lbl5, form->lbl11};
    // The narrower face goes first and its widths are kept; they are the measure for the wider
    // face below.
    select(poolCatalogue.indexOf(QStringLiteral("Delta Sans")));
    QList<int> narrow;
    for (AutoLabel *label : labels)
        narrow.append(label->width());
    select(poolCatalogue.indexOf(QStringLiteral("Echo Serif")));
    for (int i = 0; i < labels.size(); ++i) {
        const int wide = labels.at(i)->width();
        // The expected ratio is 1.4 / 0.9, about 1.56. Asking for more than 1.4 leaves room for
        // rounding: a label 90 wide must grow beyond 126, and would be about 140. Had one fallback
        // face drawn both, the ratio would be 1.
        QVERIFY2(wide > narrow.at(i) * 1.4,
                 qPrintable(
                     QStringLiteral("%1: %2 against %3").arg(labels.at(i)->objectName()).arg(wide).arg(narrow.at(i))));
    }
    QCOMPARE(form->pnl1->width(), form->lbl7->width() + 100);
}

void TestMainWindow::defaultDrawsWithThePlatformFace()
{
    const int row = poolCatalogue.indexOf(QStringLiteral("Default"));
    select(row);
    QCOMPARE(form->edt4->text(), QStringLiteral("Default"));
    QCOMPARE(form->lbl3->caption(),
             QStringLiteral("Selected Font : Default  |  Index : %1/%2").arg(row + 1).arg(poolCatalogue.size()));
    // "Default" is an entry of the list and not a family, so the widgets are compared with the
    // family it stands for. The boxes and the status line still say "Default".
    const QString face = defaultFaceFamily();
    QVERIFY2(screenFonts().names().contains(face), qPrintable(face));
    for (QWidget *widget : faceTakers(form.get()))
        QVERIFY2(familyOf(widget) == face, qPrintable(widget->objectName() + ": " + familyOf(widget)));
}

void TestMainWindow::noSelectionChangesNothing()
{
    select(3);
    const QString status = form->lbl3->caption();
    const QString hint = form->lst1->toolTip();
    const int panelWidth = form->pnl1->width();
    {
        // With signals blocked, moving to row -1 does not itself run the window's reaction. The
        // two handlers are then called directly and meet a list without a current row.
        const QSignalBlocker blocker(form->lst1);
        form->lst1->setCurrentRow(-1);
    }
    QCOMPARE(form->lst1->currentRow(), -1);
    form->lst1Click();
    form->lst1MouseMove();
    QCOMPARE(form->lbl3->caption(), status);
    // Still the number of row 3, counted from 1.
    QCOMPARE(form->edt3->text(), QStringLiteral("4"));
    QCOMPARE(form->edt4->text(), poolCatalogue.at(3));
    QCOMPARE(familyOf(form->lbl7), poolCatalogue.at(3));
    QCOMPARE(form->lst1->toolTip(), hint);
    QCOMPARE(form->pnl1->width(), panelWidth);
    // The window is shared, so the first entry is selected again for the tests that follow.
    select(0);
}

void TestMainWindow::selectionNeverClears()
{
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    select(3);
    QListWidget *list = form->lst1;
    // Reads the selected items and not the current row: the two are separate in a list widget, and
    // a cleared selection can leave the current row as it was.
    const auto selectedRows = [list] {
        QList<int> rows;
        for (const QListWidgetItem *item : list->selectedItems())
            rows.append(list->row(item));
        return rows;
    };
    QCOMPARE(selectedRows(), QList<int>{3});

    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    // Makes sure that the click below lands inside the list and under its last name. Eleven rows
    // of 18 pixels end at 197, so the point is at about 217 in a list 393 high.
    QVERIFY(last.bottom() + 20 < list->viewport()->height());
    // In an ordinary item view a click on the empty area clears the selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, last.bottom() + 20));
    QCOMPARE(selectedRows(), QList<int>{3});

    const QPoint selected = list->visualItemRect(list->item(3)).center();
    // Ctrl with a click, and Ctrl with the space bar below, normally toggle an entry, which would
    // deselect the one that is selected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, selected);
    QCOMPARE(selectedRows(), QList<int>{3});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(selectedRows(), QList<int>{3});
    QCOMPARE(list->currentRow(), 3);
    QCOMPARE(form->edt3->text(), QStringLiteral("4"));

    // A plain click on another name still selects it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(5)).center());
    QCOMPARE(selectedRows(), QList<int>{5});
    QCOMPARE(form->edt3->text(), QStringLiteral("6"));
    select(0);
}

void TestMainWindow::statusLineHoldsAnyName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown"); // empty: cut short
    // Whether the name is expected between U+2068 and U+2069, which keep its writing direction
    // from reordering the text around it.
    QTest::addColumn<bool>("isolated");
    QTest::addColumn<bool>("rightToLeftDesktop");

    // "Long Family " has 12 characters and the repeated part 500; left() cuts the 512 down to 500.
    const QString longName = (QStringLiteral("Long Family ") + QStringLiteral("abcdefghij").repeated(50)).left(500);
    QTest::newRow("right-to-left override")
        << QStringLiteral("\u202EReversed Family") << QStringLiteral("\u202EReversed Family") << true << false;
    // Each kind of line break turns into one space, and the pair \r\n into a single one, not two.
    QTest::newRow("line breaks") << QStringLiteral("Line\nBreak\r\nFamily\rEnd")
                                 << QStringLiteral("Line Break Family End") << false << false;
    QTest::newRow("very long") << longName << QString() << false << false;
    QTest::newRow("long, overridden and broken")
        << QStringLiteral("\u202E") + longName + QStringLiteral("\n") << QString() << true << false;
    // Both ampersands must be seen, the one before a space and the one before a letter, which
    // could be taken for an accelerator marker.
    QTest::newRow("ampersands") << QStringLiteral("Fish & Chips &Co") << QStringLiteral("Fish & Chips &Co") << false
                                << false;
    QTest::newRow("right-to-left desktop")
        << QStringLiteral("\u05e9\u05dc\u05d5\u05dd") << QStringLiteral("\u05e9\u05dc\u05d5\u05dd") << true << true;
}

void TestMainWindow::statusLineHoldsAnyName()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(bool, isolated);
    QFETCH(bool, rightToLeftDesktop);

    const int row = 7;
    QListWidgetItem *item = form->lst1->item(row);
    QVERIFY2(item, qPrintable(QStringLiteral("the list has %1 names").arg(form->lst1->count())));
    const QString original = item->text();
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    // Runs on every way out, including the early return of a failed check, so a strange name or a
    // reversed desktop never leaks into later tests. The name is put back before row 0 is
    // selected.
    const auto restore = qScopeGuard([&] {
        QGuiApplication::setLayoutDirection(direction);
        item->setText(original);
        select(0);
    });
    if (rightToLeftDesktop)
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    item->setText(name);
    select(row);
    // Called directly as well, so that the line is built from the new text even if the row was
    // already current and select() caused no signal.
    form->lst1Click();

    // As drawn (and read out), accelerator markers taken away.
    const QString caption = form->lbl3->displayedText();
    const QString head = QStringLiteral("Selected Font : ");
    const QString tail = QStringLiteral("  |  Index : %1/%2").arg(row + 1).arg(poolCatalogue.size());
    // Checked first, because the next step cuts the name out by the lengths of head and tail
    // alone. For row 7 the tail ends in "8/11".
    QVERIFY2(caption.startsWith(head) && caption.endsWith(tail), qPrintable(caption));
    QString inLine = caption.mid(head.size(), caption.size() - head.size() - tail.size());
    if (isolated) {
        QVERIFY2(inLine.startsWith(QChar(0x2068)) && inLine.endsWith(QChar(0x2069)), qPrintable(inLine));
        inLine = inLine.mid(1, inLine.size() - 2);
    }
    if (shown.isEmpty()) {
        // An ellipsis, or three dots where the face has none.
        const QString ellipsis = inLine.endsWith(QChar(0x2026)) ? QString(QChar(0x2026)) : QStringLiteral("...");
        QVERIFY2(inLine.endsWith(ellipsis), qPrintable(inLine));
        // What stands before the ellipsis must be an unaltered beginning of the name. In the
        // overridden row that includes the leading U+202E.
        QVERIFY(name.startsWith(inLine.chopped(ellipsis.size())));
    } else {
        QCOMPARE(inLine, shown);
    }

    // The label follows the desktop's direction even though its own words are always left to
    // right, which is why the layout below has to be told the direction.
    QCOMPARE(form->lbl3->layoutDirection(), rightToLeftDesktop ? Qt::RightToLeft : Qt::LeftToRight);
    // Laid out as the label draws it, the line's own text runs left to right
    // on both sides of the name, and the name stays between them.
    QTextLayout layout(caption, form->lbl3->font());
    QTextOption option;
    // Sets the base direction of the paragraph to the label's. Otherwise the order of head, name
    // and tail could differ from what the label draws.
    option.setTextDirection(form->lbl3->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    QCOMPARE(layout.lineCount(), 1);
    const int tailStart = int(caption.size() - tail.size());
    // cursorToX gives the horizontal place of the caret before a character. In text that runs left
    // to right it grows with each step; a reversed run makes it fall, and a caret that stands
    // still fails too. Positions from up to and including to are read.
    const auto runsForward = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (line.cursorToX(i) >= line.cursorToX(i + 1))
                return false;
        }
        return true;
    };
    // Where the direction changes, a caret position can have two places on the line. The checks
    // therefore stay one character away from the name: the head, 16 characters long, is followed
    // from 1 to 15.
    QVERIFY(runsForward(1, int(head.size()) - 1));
    QVERIFY2(runsForward(tailStart + 1, int(caption.size())), qPrintable(caption));
    // The band in which the name has to lie runs from before the last space of the head to after
    // the first space of the tail. A name that jumped over either text would have a caret position
    // outside it.
    const qreal nameLeft = line.cursorToX(int(head.size()) - 1);
    const qreal nameRight = line.cursorToX(tailStart + 1);
    for (int i = int(head.size()); i <= tailStart; ++i) {
        const qreal x = line.cursorToX(i);
        QVERIFY2(x >= nameLeft && x <= nameRight, qPrintable(QString::number(i)));
    }

    // One line, wide enough for all of it: the index in sight, the clock
    // uncovered.
    const QFontMetrics metrics = form->lbl3->fontMetrics();
    // Exactly one line of text: a line break that got through would make the label taller.
    QCOMPARE(form->lbl3->height(), metrics.height());
    QVERIFY(form->lbl3->width() >= metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, caption).width());
    // layout_data() puts lbl3 at 232 and lbl16 at 672, so the status line may be at most 440
    // pixels wide before it reaches the clock.
    QVERIFY2(form->lbl3->geometry().right() < form->lbl16->x(),
             qPrintable(QStringLiteral("%1 reaches %2").arg(form->lbl16->x()).arg(form->lbl3->geometry().right())));
    // isHidden() tells only whether the label itself was hidden, so it holds even while the window
    // is not on screen. Hiding the clock would be a false way to keep it uncovered.
    QVERIFY(!form->lbl16->isHidden());
}

void TestMainWindow::hintNamesTheSelectedFont()
{
    select(7);
    // Emptied so that the text found below can only have come from the mouse move.
    form->lst1->setToolTip(QString());
    // The pointer rests on another entry: the hint still names the selected one.
    const QPoint elsewhere = form->lst1->visualItemRect(form->lst1->item(2)).center();
    QMouseEvent move(QEvent::MouseMove, elsewhere, form->lst1->viewport()->mapToGlobal(elsewhere), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // Sent straight to the viewport, so the result depends neither on the real pointer nor on the
    // window being shown.
    QApplication::sendEvent(form->lst1->viewport(), &move);
    QCOMPARE(form->lst1->toolTip(), QStringLiteral("Selected Font : ") + poolCatalogue.at(7));

    select(1);
    form->lst1MouseMove();
    QCOMPARE(form->lst1->toolTip(), QStringLiteral("Selected Font : ") + poolCatalogue.at(1));
}

void TestMainWindow::ampersandGlyph()
{
    // "&" is character 38, which makes this row 5.
    const int row = '&' - 33;
    QCOMPARE(form->lst2->item(row)->text(), QStringLiteral("&"));
    form->lst2->setCurrentRow(row);
    // One "&" in a caption marks an accelerator, so the caption has to hold two for one to be
    // drawn. The hint shows its text as it is and keeps the single one.
    QCOMPARE(form->lbl11->caption(), QStringLiteral("&&"));
    QCOMPARE(form->lbl11->displayedText(), QStringLiteral("&"));
    QCOMPARE(form->lst2->toolTip(), QStringLiteral("Keybord Charactor : &"));
    // Drawn, not swallowed as an accelerator marker.
    QVERIFY(form->lbl11->width() > 0);
    QVERIFY(darkPixels(form->lbl11) > 0);

    form->lst2->setCurrentRow(0);
    QCOMPARE(form->lbl11->caption(), QStringLiteral("!"));
}

void TestMainWindow::tabOrder()
{
    form->show();
    // Only the active window has a focus widget; without this, focusWidget() could be null and the
    // Tab key would have no receiver.
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    // The stops after edt3, in order. Each key goes to the widget that has the focus at that
    // moment, so one wrong stop fails right there.
    const QList<QWidget *> chain = {form->btn5, form->btn6, form->edt4, form->btn9};
    form->edt3->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form->edt3);
    for (QWidget *next : chain) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // The page control's tabs come right after the font list, then the
    // controls of the page showing; Save leads back to the list.
    form->pgc1->setCurrentWidget(form->ts1);
    form->lst1->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form->lst1);
    // Follows the chain only into the page that is showing. That it closes again is checked from
    // its other end, by putting the focus on btn9.
    const QList<QWidget *> fromList = {form->pgc1->tabBar(), form->trckbr1, form->edt2};
    for (QWidget *next : fromList) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    form->btn9->setFocus();
    QTest::keyClick(form->btn9, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->lst1);
}

void TestMainWindow::goAcceleratorPressesTheFirstGoButton()
{
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    select(0);
    form->lst1->setFocus();
    // Go to index would show entry 3, Go to font entry 6.
    form->edt3->setText(QStringLiteral("3"));
    // The two boxes name different entries, so the row reached tells which button was pressed: row
    // 2 belongs to the "3" in edt3, row 6 to the name in edt4.
    form->edt4->setText(poolCatalogue.at(6));
    QWidget *focus = QApplication::focusWidget();

    // Both btn5 and btn6 are labelled "&Go". Qt treats a shortcut shared by two widgets as
    // ambiguous and by itself moves between them instead of pressing one.
    QTest::keyClick(form.get(), Qt::Key_G, Qt::AltModifier);
    QTRY_COMPARE(form->lst1->currentRow(), 2);
    QCOMPARE(QApplication::focusWidget(), focus);
    // Every time, not by turns.
    form->edt3->setText(QStringLiteral("5"));
    QTest::keyClick(form.get(), Qt::Key_G, Qt::AltModifier);
    QTRY_COMPARE(form->lst1->currentRow(), 4);
    // QTRY_COMPARE is content as soon as the row is right. The wait gives a late press of the
    // other button the time to show itself.
    QTest::qWait(300);
    QCOMPARE(form->lst1->currentRow(), 4);
    select(0);
}

// Alt+A goes to the first control of the "Samples" group that can take the
// focus, in tab order: never back to one on a page that is no longer showing.
void TestMainWindow::samplesAcceleratorFocusesTheFirstControlInSight()
{
    form->show();
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTabBar *tabs = form->pgc1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(form->pgc1->currentWidget(), form->ts2);
    // Makes lst2 the control of the group that had the focus last, before the focus leaves the
    // group and the page is turned away.
    QTest::mouseClick(form->lst2->viewport(), Qt::LeftButton, {},
                      form->lst2->visualItemRect(form->lst2->item(3)).center());
    QCOMPARE(QApplication::focusWidget(), form->lst2);
    QTest::mouseClick(form->edt4, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), form->edt4);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QCOMPARE(form->pgc1->currentWidget(), form->ts1);

    QTest::keyClick(form.get(), Qt::Key_A, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), tabs);
    // The Down key is a second proof: had the focus gone to the list on the hidden page, its row
    // would move and the sample character change with it.
    const QString glyph = form->lbl11->caption();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(form->lbl11->caption(), glyph);

    // From inside the group as well.
    form->edt2->setFocus();
    QTest::keyClick(form.get(), Qt::Key_A, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), tabs);
}

void TestMainWindow::fixedFrame()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Orvane Font Browser"));
    QCOMPARE(form->size(), QSize(745, 552));
    QCOMPARE(form->minimumSize(), QSize(745, 552));
    QCOMPARE(form->maximumSize(), QSize(745, 552));
    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    // With equal minimum and maximum sizes, Qt cuts any requested size back to 745 by 552.
    form->resize(900, 700);
    QCOMPARE(form->size(), QSize(745, 552));
}

void TestMainWindow::layout_data()
{
    // -1 and "*": not checked here (sizes of self-sizing labels, texts that
    // change at run time).
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");

    // The name of a row is also the object name by which layout() finds the widget, so each must
    // match a real component.
    const auto row = [](const char *name, const char *parent, int x, int y, int w, int h, const char *text,
                        const char *hint) {
        QTest::newRow(name) << QString::fromUtf8(parent) << x << y << w << h << QString::fromUtf8(text)
                            << QString::fromUtf8(hint);
    };
    row("lst1", "TForm1", 8, 8, 201, 393, "*", "*");
    // The controls under the list end at its right edge, 8 + 201 = 209: btn9 at 160 + 49, btn5 and
    // btn6 at 144 + 65, edt4 at 48 + 161.
    row("btn4", "TForm1", 8, 408, 33, 25, "<", "Previous");
    row("btn3", "TForm1", 48, 408, 33, 25, ">", "Next");
    row("btn2", "TForm1", 88, 408, 65, 25, "&Refresh", "Reload Fonts");
    row("btn9", "TForm1", 160, 408, 49, 25, "&Save", "Save List to a File...");
    row("bvl3", "TForm1", 8, 440, 201, 9, "*", "");
    row("lbl9", "TForm1", 8, 456, -1, -1, "&Index :", "");
    row("edt3", "TForm1", 48, 456, 89, 21, "*", "");
    row("btn5", "TForm1", 144, 456, 65, 25, "&Go", "Go to index");
    row("lbl10", "TForm1", 8, 488, -1, -1, "&Font :", "");
    row("edt4", "TForm1", 48, 488, 161, 21, "*", "");
    row("btn6", "TForm1", 144, 520, 65, 25, "&Go", "Go to Font");
    row("lbl2", "TForm1", 8, 528, -1, -1, "*", "");
    row("lbl3", "TForm1", 232, 528, -1, -1, "*", "");
    row("lbl16", "TForm1", 672, 528, -1, -1, "*", "");
    row("grp2", "TForm1", 216, 8, 521, 513, "S&amples", "");
    row("scrlbx1", "grp2", 16, 24, 489, 281, "*", "");
    // The width depends on lbl7 and so on the selected face; startUp() and the selection tests
    // check it.
    row("pnl1", "scrlbx1", 8, 3, -1, 297, "*", "");
    row("lbl7", "pnl1", 52, 8, -1, -1, "This is Normal Text", "Normal Example");
    row("lbl1", "pnl1", 51, 80, -1, -1, "This is Bold Text", "Bold Example");
    row("lbl4", "pnl1", 50, 152, -1, -1, "This is Italic Text", "Italic Example");
    row("lbl5", "pnl1", 56, 220, -1, -1, "This is Underline Text", "Underline Example");
    row("lbl12", "pnl1", 16, 24, -1, -1, "Normal", "");
    row("lbl13", "pnl1", 24, 96, -1, -1, "Bold", "");
    row("lbl14", "pnl1", 24, 168, -1, -1, "Italic", "");
    row("lbl15", "pnl1", 8, 232, -1, -1, "Underline", "");
    row("pgc1", "grp2", 8, 312, 505, 193, "*", "");
    row("lbl6", "ts1", 8, 16, -1, -1, "&Sample Size :", "");
    row("lbl8", "ts1", 8, 64, -1, -1, "Sample &Text :", "");
    row("trckbr1", "ts1", 72, 8, 273, 49, "*", "*");
    row("edt2", "ts1", 80, 64, 401, 21, "", "");
    // The size in points that fonts_data() expects of the four sample labels. The two have to be
    // changed together.
    row("edt1", "ts1", 344, 16, 33, 21, "24", "");
    row("btn11", "ts1", 392, 16, 89, 25, "Restore", "Restore Settings");
    row("btn14", "ts1", 80, 104, 97, 25, "Sample Color", "");
    row("btn15", "ts1", 184, 104, 97, 25, "Back Color", "");
    row("lst2", "ts2", 8, 8, 273, 153, "*", "*");
    row("btn7", "ts2", 432, 8, 57, 25, "+", "Zoom In");
    row("btn8", "ts2", 432, 40, 57, 25, "-", "Zoom Out");
    row("scrlbx2", "ts2", 288, 8, 137, 153, "*", "");
    row("lbl11", "scrlbx2", 40, 32, -1, -1, "*", "Charactor Sample");
    row("btn10", "ts2", 432, 72, 57, 25, "Reset", "Restore Zoom");
    row("btn12", "ts2", 432, 104, 57, 25, "Back", "Use White as Background");
    row("btn13", "ts2", 432, 136, 57, 25, "Key", "Display Keybord Key");
    row("btn1", "ts3", 160, 56, 153, 25, "Ab&out Orvane Font Viewer", "");
}

void TestMainWindow::layout()
{
    QFETCH(QString, parent);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QString, text);
    QFETCH(QString, hint);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    auto *widget = form->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));

    // The nearest named component above it: scroll boxes and page controls
    // put their own plumbing in between.
    static const QStringList containers = {"TForm1", "grp2", "scrlbx1", "pnl1", "pgc1", "ts1", "ts2", "ts3", "scrlbx2"};
    QWidget *above = widget->parentWidget();
    // Climbs until it meets a listed name. A new container has to be added to the list, or its
    // children will be credited to the one above it. If none is found the loop ends on null and
    // the next check fails.
    while (above && !containers.contains(above->objectName()))
        above = above->parentWidget();
    QVERIFY(above);
    QCOMPARE(above->objectName(), parent);

    // pos() counts from the direct parent, which need not be the named container found above.
    QCOMPARE(widget->pos(), QPoint(x, y));
    if (w >= 0)
        QCOMPARE(widget->width(), w);
    if (h >= 0)
        QCOMPARE(widget->height(), h);
    if (text != QLatin1String("*"))
        QCOMPARE(textOf(widget), text);
    if (hint != QLatin1String("*"))
        QCOMPARE(widget->toolTip(), hint);
    // Has to hold whatever text and face the earlier tests left, since a label of this kind fits
    // itself to its contents.
    if (auto *label = qobject_cast<AutoLabel *>(widget))
        QCOMPARE(label->size(), label->sizeHint());
}

void TestMainWindow::pages()
{
    QCOMPARE(form->pgc1->count(), 3);
    QCOMPARE(form->pgc1->widget(0), form->ts1);
    QCOMPARE(form->pgc1->widget(1), form->ts2);
    QCOMPARE(form->pgc1->widget(2), form->ts3);
    QCOMPARE(form->pgc1->tabText(0), QStringLiteral("Settings"));
    QCOMPARE(form->pgc1->tabText(1), QStringLiteral("Charactors"));
    QCOMPARE(form->pgc1->tabText(2), QStringLiteral("About"));
    // Relies on the earlier tests having turned back to the first page.
    QCOMPARE(form->pgc1->currentWidget(), form->ts1);
}

void TestMainWindow::fonts_data()
{
    QTest::addColumn<QString>("family"); // "*": the selected face
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");

    // Asked for at run time, because the family that stands in for this face depends on the fonts
    // installed.
    const QString windowFace = installedFamilyFor(QStringLiteral("MS Sans Serif"));
    const QString trebuchet = QStringLiteral("Trebuchet MS");
    const QString selected = QStringLiteral("*");
    QTest::newRow("TForm1") << windowFace << 8 << false << false << false;
    QTest::newRow("btn2") << windowFace << 8 << false << false << false;
    QTest::newRow("lst1") << trebuchet << 10 << false << false << false;
    QTest::newRow("btn4") << trebuchet << 10 << true << false << false;
    QTest::newRow("btn3") << trebuchet << 10 << true << false << false;
    QTest::newRow("lbl16") << windowFace << 8 << false << false << false;
    QTest::newRow("lbl7") << selected << 24 << false << false << false;
    QTest::newRow("lbl1") << selected << 24 << true << false << false;
    QTest::newRow("lbl4") << selected << 24 << false << true << false;
    QTest::newRow("lbl5") << selected << 24 << false << false << true;
    QTest::newRow("lbl12") << trebuchet << 7 << false << false << false;
    QTest::newRow("lbl15") << trebuchet << 7 << false << false << false;
    QTest::newRow("lst2") << selected << 12 << false << false << false;
    QTest::newRow("lbl11") << selected << 48 << false << false << false;
}

void TestMainWindow::fonts()
{
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // findChild() searches below the window and never returns the window itself, so that row needs
    // its own case.
    QWidget *widget = name == QLatin1String("TForm1") ? form.get() : form->findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    const QFont font = widget->font();
    if (family != QLatin1String("*"))
        QCOMPARE(familyOf(widget), family);
    QCOMPARE(font.pointSize(), pointSize);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), italic);
    QCOMPARE(font.underline(), underline);
}

void TestMainWindow::clockLabel()
{
    // Plain grey, 128,128,128: not Qt's gray, which is lighter and bluish.
    QCOMPARE(form->lbl16->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));
    // alignment() also holds the vertical flags; the mask leaves those out of the check.
    QVERIFY(form->lbl16->alignment() & Qt::AlignHCenter);
}

void TestMainWindow::listRowHeights()
{
    // From the top of one row to the top of the next, so spacing between rows would count. For
    // lst1 it equals the height of a row, 18: there is no gap.
    const auto pitch = [](const QListWidget *list) {
        return list->visualItemRect(list->item(1)).top() - list->visualItemRect(list->item(0)).top();
    };
    QCOMPARE(form->lst1->visualItemRect(form->lst1->item(0)).height(), 18);
    QCOMPARE(pitch(form->lst1), 18);
    QCOMPARE(pitch(form->lst2), 20);
}

void TestMainWindow::characterListHasFourColumns()
{
    form->show();
    form->pgc1->setCurrentWidget(form->ts2);
    QListWidget *list = form->lst2;
    // The places of the items are read only once the page is showing, when the list has been given
    // its real size.
    QTRY_VERIFY(list->isVisible());
    const int client = list->viewport()->width();
    QVERIFY(client > 200);
    const int left = list->visualItemRect(list->item(0)).left();
    int second = 1;
    // The characters fill a column downwards before the next one starts, so the first item with
    // another left edge heads the second column. With a single column the loop stops at the end of
    // the list and the check below fails.
    while (second < list->count() && list->visualItemRect(list->item(second)).left() == left)
        ++second;
    QVERIFY(second < list->count());
    // Whole-number division: a viewport 269 wide would give columns of 67, with one pixel left
    // over.
    QCOMPARE(list->visualItemRect(list->item(second)).left() - left, client / 4);
    // Leaves the shared window on its first page again.
    form->pgc1->setCurrentWidget(form->ts1);
}

ORVANE_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

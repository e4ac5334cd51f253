// SPDX-License-Identifier: MIT
#include "AutoLabel.h"
#include "FontResolver.h"
#include "ScrollBox.h"
#include "Unit1.h"
#include "testsupport.h"

#include <QFontMetricsF>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace orvane;

namespace {

// Drives the glyph page of a TForm1 as a user would: zooming, dragging, switching the background
// and opening the key message, then reads the result back from the widgets. A new window is built
// before each test and destroyed after it, with Form1 pointing at it in between. Tests that send
// mouse events first show the page through showCharactors(). Those that follow the fades call
// stopAnimations() next and then step the timer slots by hand, so their opacity values do not
// depend on the clock.
QColor buttonFace()
{
    return QGuiApplication::palette().color(QPalette::Window);
}

} // namespace

class TestGlyphTools : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void zoomInAndReset();
    void zoomBelowZero_data();
    void zoomBelowZero();
    void backKeepsTheGlyphWhite();
    void glyphSurvivesFontChangeAndRefresh();
    void keyMessage_data();
    void keyMessage();
    void secondKeyDimsFromWhereItStands();
    void dragGlyph_data();
    void dragGlyph();
    void secondWindowStartsAtTheLayoutSize();

private:
    void showCharactors();
    void chooseCharacter(const QString &ch);
    void stopAnimations();
    void drag(const QPoint &by, Qt::MouseButton button = Qt::LeftButton);

    std::unique_ptr<TForm1> form;
};

void TestGlyphTools::initTestCase()
{
    // Runs once, before init() builds the first window, so each window starts with the application
    // font already resolved.
    resolveApplicationFont();
}

void TestGlyphTools::init()
{
    form = std::make_unique<TForm1>();
    Form1 = form.get();
}

void TestGlyphTools::cleanup()
{
    // Form1 still points at the window while its destructor runs and is cleared only afterwards,
    // so no test starts with a dangling pointer.
    form.reset();
    Form1 = nullptr;
}

void TestGlyphTools::showCharactors()
{
    form->show();
    // A failed check returns from this helper only; the calling test is marked as failed but goes
    // on with its next statement.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->pgc1->setCurrentWidget(form->ts2);
}

void TestGlyphTools::chooseCharacter(const QString &ch)
{
    // "a" and "A" are different characters here, so the match respects case. Exactly one hit is
    // required before first() is used.
    const auto found = form->lst2->findItems(ch, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QCOMPARE(found.size(), 1);
    form->lst2->setCurrentItem(found.first());
}

void TestGlyphTools::stopAnimations()
{
    // Slowed to a crawl as well, so that only the test's own ticks step them.
    for (QTimer *timer : {form->tmr2, form->tmr3, form->tmr4, form->tmr5, form->tmr6}) {
        timer->stop();
        // A plain start() keeps the interval, so when the window starts a timer again, isActive()
        // reports it but no tick arrives for an hour.
        timer->setInterval(3600 * 1000);
    }
    // Stopping the timers can catch a fade halfway. Full opacity gives the tests that count dim
    // steps a fixed starting point.
    form->setAlphaBlendValue(255);
}

void TestGlyphTools::drag(const QPoint &by, Qt::MouseButton button)
{
    const QPoint grab(2, 2);
    QTest::mousePress(form->lbl11, button, {}, grab);
    // The move is built by hand so that it carries the held button in buttons(), with no button of
    // its own as the cause. The global position is worked out while the label is still at its old
    // place, so the pointer travels exactly by the offset asked for.
    QMouseEvent move(QEvent::MouseMove, QPointF(grab + by), form->lbl11->mapToGlobal(grab + by), Qt::NoButton, button,
                     Qt::NoModifier);
    QApplication::sendEvent(form->lbl11, &move);
    QTest::mouseRelease(form->lbl11, button, {}, grab);
}

void TestGlyphTools::zoomInAndReset()
{
    showCharactors();
    QCOMPARE(form->glyphPointSize(), 48);
    QCOMPARE(form->lbl11->pos(), QPoint(40, 32));
    const QSize at48 = form->lbl11->size();

    QTest::mouseClick(form->btn7, Qt::LeftButton);
    QTest::mouseClick(form->btn7, Qt::LeftButton);
    // Each click adds 10 points: 48, 58, 68.
    QCOMPARE(form->glyphPointSize(), 68);
    QCOMPARE(form->lbl11->font().pointSize(), 68);
    QVERIFY(form->lbl11->height() > at48.height());

    drag(QPoint(15, 25));
    // By now both the size and the place differ from the layout, so this one click has to restore
    // each of them.
    QTest::mouseClick(form->btn10, Qt::LeftButton);
    QCOMPARE(form->glyphPointSize(), 48);
    QCOMPARE(form->lbl11->font().pointSize(), 48);
    QCOMPARE(form->lbl11->size(), at48);
    QCOMPARE(form->lbl11->pos(), QPoint(40, 32));
}

// The framework turns points into a pixel height of -(points x dpi / 72): a
// positive height for a negative size, which is read as the character cell.
void TestGlyphTools::zoomBelowZero_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("points");
    // Each click takes 10 points off the initial 48: four leave 8, five give -2 and fifteen give
    // -102.
    QTest::newRow("8") << 4 << 8;
    QTest::newRow("-2") << 5 << -2;
    QTest::newRow("-12") << 6 << -12;
    QTest::newRow("-52") << 10 << -52;
    QTest::newRow("-102") << 15 << -102;
}

void TestGlyphTools::zoomBelowZero()
{
    QFETCH(int, clicks);
    QFETCH(int, points);
    showCharactors();
    QStringList caughtWarnings;
    QImage drawn;
    {
        // The catcher lives only for the clicks and the drawing, so warnings from painting count
        // as well as those from setting the font. Its messages are copied out before it goes.
        const orvane::test::WarningCatcher catcher;
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(form->btn8, Qt::LeftButton);
        drawn = form->lbl11->grab().toImage();
        caughtWarnings = catcher.messages();
    }
    QVERIFY2(caughtWarnings.isEmpty(), qPrintable(caughtWarnings.join(QLatin1Char('\n'))));

    QCOMPARE(form->glyphPointSize(), points);
    QVERIFY(!form->lbl11->size().isEmpty());
    QVERIFY(!drawn.isNull());
    const QFontMetricsF metrics(form->lbl11->font());
    const double dpi = form->logicalDpiY();
    if (points > 0) {
        QCOMPARE(form->lbl11->font().pointSize(), points);
    } else {
        // At 96 dpi, -52 points ask for 52 x 96 / 72 = 69.33, rounded to a cell of 69 px. The
        // check leaves 1.5 px of play because a font's real height need not match the cell
        // exactly.
        const double cell = std::round(-points * dpi / 72.0);
        QVERIFY2(std::abs(metrics.height() - cell) <= 1.5,
                 qPrintable(QStringLiteral("cell %1 px, wanted %2").arg(metrics.height()).arg(cell)));
    }
    // Zooming back in from there gives the same points as ever.
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(form->btn7, Qt::LeftButton);
    QCOMPARE(form->glyphPointSize(), 48);
    QCOMPARE(form->lbl11->font().pointSize(), 48);
}

void TestGlyphTools::backKeepsTheGlyphWhite()
{
    showCharactors();
    const QColor face = buttonFace();
    // With a white button face the two states of the background would look alike and the checks
    // below would prove nothing.
    QVERIFY(face != QColor(Qt::white));
    QCOMPARE(form->scrlbx2->color(), face);

    // The glyph starts at (40, 32), so pixel (2, 2) of the viewport shows the background, while
    // pixel (0, 0) of the label itself shows the glyph's own backing.
    const auto surroundings = [this] { return form->scrlbx2->viewport()->grab().toImage().pixelColor(2, 2); };
    const auto glyphCorner = [this] { return form->lbl11->grab().toImage().pixelColor(0, 0); };
    QCOMPARE(surroundings(), face);
    QCOMPARE(glyphCorner(), QColor(Qt::white));

    QTest::mouseClick(form->btn12, Qt::LeftButton);
    QCOMPARE(form->scrlbx2->color(), QColor(Qt::white));
    QCOMPARE(surroundings(), QColor(Qt::white));
    QCOMPARE(glyphCorner(), QColor(Qt::white));

    QTest::mouseClick(form->btn12, Qt::LeftButton);
    QCOMPARE(form->scrlbx2->color(), face);
    QCOMPARE(surroundings(), face);
    QCOMPARE(glyphCorner(), QColor(Qt::white));
}

void TestGlyphTools::glyphSurvivesFontChangeAndRefresh()
{
    showCharactors();
    QTest::mouseClick(form->btn7, Qt::LeftButton);
    drag(QPoint(7, 9));
    // The place is noted after the drag, so a window that put the glyph back at its layout
    // position on a font change would fail below.
    const QPoint place = form->lbl11->pos();
    QTest::mouseClick(form->btn12, Qt::LeftButton);

    QVERIFY(form->lst1->count() > 1);
    form->lst1->setCurrentRow(1);
    QTest::mouseClick(form->btn2, Qt::LeftButton);
    QCOMPARE(form->glyphPointSize(), 58);
    QCOMPARE(form->lbl11->font().pointSize(), 58);
    QCOMPARE(form->lbl11->pos(), place);
    QCOMPARE(form->scrlbx2->color(), QColor(Qt::white));

    // A size below zero survives as well, in points.
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(form->btn8, Qt::LeftButton);
    form->lst1->setCurrentRow(2);
    QTest::mouseClick(form->btn2, Qt::LeftButton);
    // Eight clicks from 58 points: 58 - 80 = -22.
    QCOMPARE(form->glyphPointSize(), -22);
    QVERIFY(!form->lbl11->size().isEmpty());

    // Back to button face, so the next "Back" of this run makes white again.
    QTest::mouseClick(form->btn12, Qt::LeftButton);
    QCOMPARE(form->scrlbx2->color(), buttonFace());
}

void TestGlyphTools::keyMessage_data()
{
    QTest::addColumn<QString>("ch");
    QTest::addColumn<QString>("text");
    QTest::newRow("A") << QStringLiteral("A") << QStringLiteral("Keyboard Key : \" A \"");
    // The ampersand must stay single, not doubled or swallowed as a shortcut mark, and the quote
    // in the next row must come through unescaped.
    QTest::newRow("ampersand") << QStringLiteral("&") << QStringLiteral("Keyboard Key : \" & \"");
    QTest::newRow("quote") << QStringLiteral("\"") << QStringLiteral("Keyboard Key : \" \" \"");
}

void TestGlyphTools::keyMessage()
{
    QFETCH(QString, ch);
    QFETCH(QString, text);
    showCharactors();
    chooseCharacter(ch);
    stopAnimations();
    if (ch == QLatin1String("A"))
        QCOMPARE(text.size(), 20);

    QString shown, caption, objectName;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Starts as the window, not null, so the later comparison with nullptr passes only if the
    // callback really read the box's parent. The other starting values differ from the expected
    // ones for the same reason.
    QWidget *owner = form.get();
    Qt::WindowModality modality = Qt::NonModal;
    bool onTop = false;
    int dimmedTo = -1;
    int width = 0;
    // Set up before the click, because the box runs its own event loop and the click on btn13
    // returns only once the box has closed. Everything about the box is therefore read in here,
    // while it is open.
    auto watch = test::whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        width = box->frameGeometry().width();
        objectName = box->objectName();
        shown = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        owner = box->parentWidget();
        modality = box->windowModality();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // The timers tick inside the box's loop; step the dim to its end here.
        while (form->tmr3->isActive())
            form->tmr3Timer();
        dimmedTo = form->alphaBlendValue();
        // Ends the box's loop; without it the click that opened the box would not return.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(form->btn13, Qt::LeftButton);
    QVERIFY(watch.fired());

    QCOMPARE(objectName, QStringLiteral("keyMessage"));
    QCOMPARE(shown, text);
    QCOMPARE(form->keyMessageText(), text);
    QCOMPARE(caption, QStringLiteral("Orvane font Browser"));
    // Wide enough for the whole caption in a bold title bar font, with its buttons.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    QVERIFY2(width >= title.horizontalAdvance(caption) + 3 * title.height(),
             qPrintable(QStringLiteral("%1 px for a %2 px caption").arg(width).arg(title.horizontalAdvance(caption))));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(owner, nullptr);
    QCOMPARE(modality, Qt::ApplicationModal);
    QVERIFY(onTop);
    QCOMPARE(dimmedTo, 80);

    // Closing the box starts the way back: tmr2 raises the opacity from 80 to 255. The loop ends
    // because tmr2Timer() stops its own timer at the top.
    QVERIFY(form->tmr2->isActive());
    while (form->tmr2->isActive())
        form->tmr2Timer();
    QCOMPARE(int(form->alphaBlendValue()), 255);
}

void TestGlyphTools::secondKeyDimsFromWhereItStands()
{
    showCharactors();
    stopAnimations();
    auto watch = test::whenModal([this](QWidget *modal) {
        while (form->tmr3->isActive())
            form->tmr3Timer();
        qobject_cast<QMessageBox *>(modal)->accept();
    });
    form->btn13Click();
    QVERIFY(watch.fired());
    QCOMPARE(int(form->alphaBlendValue()), 80);
    for (int i = 0; i < 10; ++i)
        form->tmr2Timer();
    // Ten ticks of 5 from 80 leave the window at 130, in the middle of its fade-in, when the
    // second key message opens.
    QCOMPARE(int(form->alphaBlendValue()), 130);
    QVERIFY(form->tmr2->isActive());

    int firstDimStep = -1;
    bool fadeInStopped = false;
    watch = test::whenModal([&](QWidget *modal) {
        form->tmr3Timer();
        firstDimStep = form->alphaBlendValue();
        // Both timers change the same opacity in opposite directions, so the fade-in has to be off
        // by the first dim step.
        fadeInStopped = !form->tmr2->isActive();
        qobject_cast<QMessageBox *>(modal)->accept();
    });
    form->btn13Click();
    QVERIFY(watch.fired());
    // One step down from 130. A dim that began again at full opacity would show a value far above
    // this.
    QCOMPARE(firstDimStep, 125);
    QVERIFY(fadeInStopped);
}

void TestGlyphTools::dragGlyph_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestGlyphTools::dragGlyph()
{
    QFETCH(Qt::MouseButton, button);
    showCharactors();
    // Zooming to 58 first lets the end of the test tell a reset of the place from a reset of the
    // size.
    QTest::mouseClick(form->btn7, Qt::LeftButton);
    const QSize size = form->lbl11->size();

    drag(QPoint(0, 10), button);
    // The layout position (40, 32) moved by (0, 10).
    QCOMPARE(form->lbl11->pos(), QPoint(40, 42));
    // Without a button held the glyph stays put.
    QTest::mouseMove(form->lbl11, QPoint(20, 20));
    QCOMPARE(form->lbl11->pos(), QPoint(40, 42));

    QWidget *area = form->scrlbx2->widget();
    const QPoint empty(3, 3);
    // No child may lie under the point, or the click would reach that child and not the empty
    // area, which is what sends the glyph home.
    QVERIFY(!area->childAt(empty));
    QTest::mouseClick(area, Qt::LeftButton, {}, empty);
    QCOMPARE(form->lbl11->pos(), QPoint(40, 32));
    QCOMPARE(form->lbl11->size(), size);
    QCOMPARE(form->glyphPointSize(), 58);
}

void TestGlyphTools::secondWindowStartsAtTheLayoutSize()
{
    for (int i = 0; i < 3; ++i)
        form->btn8Click();
    // 48 - 3 x 10 = 18. The slots are called directly, so neither window has to be shown.
    QCOMPARE(form->glyphPointSize(), 18);
    // Built while the first window is still alive and zoomed out, so a point count shared between
    // windows would show up as 18 here.
    TForm1 second;
    QCOMPARE(second.glyphPointSize(), 48);
    second.btn7Click();
    QCOMPARE(second.glyphPointSize(), 58);
    QCOMPARE(second.lbl11->font().pointSize(), 58);
    // Each window counts its own points: the second one changed nothing here.
    QCOMPARE(form->glyphPointSize(), 18);
    form->btn7Click();
    QCOMPARE(form->glyphPointSize(), 28);
}

ORVANE_TEST_MAIN(TestGlyphTools, "Arial", "Trebuchet MS", "Delta Sans", "Echo Serif")

#include "tst_glyphtools.moc"

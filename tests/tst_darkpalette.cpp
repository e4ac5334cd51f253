// SPDX-License-Identifier: MIT
#include "AutoLabel.h"
#include "FontResolver.h"
#include "Unit1.h"
#include "testsupport.h"

#include <QColorDialog>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <memory>

using namespace orvane;

namespace {

// A dark scheme as the desktop's colour tools make one: light text on dark
// windows and fields.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x35, 0x35, 0x35);
    const QColor text(0xee, 0xee, 0xee);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x99, 0x99, 0x99));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    // The calls above without a group set the active, inactive and disabled colours alike, so the
    // greys for disabled text have to come after them or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return palette;
}

QPalette lightPalette()
{
    // The factory hands ownership to the caller. The palette is returned by value, so it outlives
    // the style deleted here.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

// Black text and its darker edges count. So does the dark window colour: 0x35 gives 53, below 96,
// while the light text 0xee gives 238. A count of dark pixels therefore means ink only where the
// ground is known to be white.
bool isDark(QRgb pixel)
{
    return qGray(pixel) < 96;
}

// Both loops include the last row and column, because QRect::bottom() and right() lie inside the
// rectangle. An empty area gives 0. The area must lie within the image, so callers clip it first.
int darkPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (isDark(image.pixel(x, y)))
                ++count;
        }
    }
    return count;
}

} // namespace

// Builds the main form under dark and light palettes and reads back what it draws: the white panel
// and the white glyph keep dark ink, while the rest of the window takes the scheme's colours.
// init() sets the dark palette before every test and row, a test that wants another start replaces
// it before building the form, and cleanup() undoes all of it.
class TestDarkPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void textOnWhiteIsDark_data();
    void textOnWhiteIsDark();
    void schemeSwitchedWhileRunning_data();
    void schemeSwitchedWhileRunning();
    void restOfTheWindowFollowsTheScheme();
    void colourDialogsAndRestoreStartFromBlackOnWhite();

private:
    // Not a slot, so Qt Test does not run it by itself. A failed check returns only from this
    // function; a caller with more to do has to ask currentTestFailed().
    void verifyDarkInkOnWhite();

    // A member rather than a local, so cleanup() can destroy the form in a fixed order even after
    // a test has returned early.
    std::unique_ptr<TForm1> form;
};

void TestDarkPalette::initTestCase()
{
    resolveApplicationFont();
    // Fusion paints from the palette, so the pixels checked do not depend on the style of the
    // desktop.
    QApplication::setStyle(QStringLiteral("Fusion"));
}

void TestDarkPalette::init()
{
    QApplication::setPalette(darkPalette());
}

void TestDarkPalette::cleanup()
{
    // The form goes first, so the changes below no longer reach it. Form1 is a plain pointer to
    // the same object and would dangle if it were not cleared.
    form.reset();
    Form1 = nullptr;
    qApp->setStyleSheet(QString());
    QApplication::setPalette(lightPalette());
}

void TestDarkPalette::textOnWhiteIsDark_data()
{
    QTest::addColumn<QPalette>("atStart");
    QTest::addColumn<QPalette>("afterStart");
    QTest::newRow("dark") << darkPalette() << darkPalette();
    QTest::newRow("light") << lightPalette() << lightPalette();
    QTest::newRow("light, then the desktop turns dark") << lightPalette() << darkPalette();
}

void TestDarkPalette::textOnWhiteIsDark()
{
    QFETCH(QPalette, atStart);
    QFETCH(QPalette, afterStart);
    // Replaces the dark palette from init() and has to come before the form is built, because the
    // start under this palette is part of the test.
    QApplication::setPalette(atStart);
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    // Called directly, so the test need not wait for a timer.
    form->tmr1Timer();
    // A scheme changed while the program runs reaches the window as a new
    // palette. (QApplication passes its own on only inside a running event loop.)
    if (afterStart != atStart)
        form->setPalette(afterStart);

    verifyDarkInkOnWhite();
}

// Every text on the white panel and the white glyph is drawn in dark ink: the
// four samples, their captions and the enlarged character.
void TestDarkPalette::verifyDarkInkOnWhite()
{
    const QImage panel = form->pnl1->grab().toImage();
    // A spot near the lower right corner shows the ground. It must be exactly white, or the counts
    // of dark pixels below would prove nothing.
    QCOMPARE(panel.pixel(panel.width() - 2, panel.height() - 2), QColor(Qt::white).rgb());
    const QList<AutoLabel *> texts = {form->lbl7,  form->lbl1,  form->lbl4,  form->lbl5,
                                      form->lbl12, form->lbl13, form->lbl14, form->lbl15};
    for (AutoLabel *label : texts) {
        // A label may reach past the panel, and pixels outside the image cannot be read.
        const QRect area = label->geometry().intersected(panel.rect());
        // The limit grows with the label: one 100 pixels wide needs more than 25 dark pixels, so a
        // few stray ones are not enough.
        QVERIFY2(darkPixels(panel, area) > area.width() / 4,
                 qPrintable(label->objectName() + QStringLiteral(" has no dark ink on the white panel")));
    }

    const QImage glyph = form->lbl11->grab().toImage();
    QCOMPARE(glyph.pixel(1, 1), QColor(Qt::white).rgb());
    QVERIFY2(darkPixels(glyph, glyph.rect()) > glyph.width(), "the glyph has no dark ink on its white ground");
}

void TestDarkPalette::schemeSwitchedWhileRunning_data()
{
    QTest::addColumn<QString>("styleSheet");
    QTest::newRow("palette") << QString();
    // Colour tools add style sheets of their own, and with any style sheet at
    // all Qt no longer hands a parent's palette on to its children.
    QTest::newRow("palette and a style sheet") << QStringLiteral("QToolTip { padding: 1px }");
}

// A scheme switched while the program runs (as the desktop's colour tools do
// it, through the application's palette), back and forth, with Restore in
// between: what is on white stays dark.
void TestDarkPalette::schemeSwitchedWhileRunning()
{
    QFETCH(QString, styleSheet);
    QApplication::setPalette(lightPalette());
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->tmr1Timer();
    // Covers both directions: light to dark, dark to light, and dark once more after a return.
    const QPalette schemes[] = {darkPalette(), lightPalette(), darkPalette()};
    for (const QPalette &scheme : schemes) {
        QApplication::setPalette(scheme);
        qApp->setStyleSheet(styleSheet);
        // Handles the change events still waiting, so that the grabs below show the new scheme.
        QCoreApplication::processEvents();
        verifyDarkInkOnWhite();
        // The helper's failed check has returned only from the helper; without this the loop would
        // go on with the next scheme.
        if (QTest::currentTestFailed())
            return;
        // Around the panel and the glyph, the window's own colour.
        QCOMPARE(form->scrlbx1->color(), scheme.color(QPalette::Window));
        QCOMPARE(form->scrlbx2->color(), scheme.color(QPalette::Window));
        // Restore has to give black on white under the scheme now in force, so the same checks run
        // again after it.
        form->btn11Click();
        QCoreApplication::processEvents();
        verifyDarkInkOnWhite();
        if (QTest::currentTestFailed())
            return;
    }
}

void TestDarkPalette::restOfTheWindowFollowsTheScheme()
{
    const QPalette dark = darkPalette();
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    QCOMPARE(form->palette().color(QPalette::Window), dark.color(QPalette::Window));
    // The labels may differ in type, and a braced list in a range-for needs one common type, hence
    // the casts.
    for (QWidget *label : {static_cast<QWidget *>(form->lbl2), static_cast<QWidget *>(form->lbl3),
                           static_cast<QWidget *>(form->lbl6), static_cast<QWidget *>(form->lbl9)})
        QCOMPARE(label->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
    for (QWidget *field : {static_cast<QWidget *>(form->lst1), static_cast<QWidget *>(form->lst2),
                           static_cast<QWidget *>(form->edt2), static_cast<QWidget *>(form->edt4)}) {
        QCOMPARE(field->palette().color(QPalette::Base), dark.color(QPalette::Base));
        QCOMPARE(field->palette().color(QPalette::Text), dark.color(QPalette::Text));
    }
    QCOMPARE(form->scrlbx1->color(), dark.color(QPalette::Window));
    QCOMPARE(form->scrlbx2->color(), dark.color(QPalette::Window));
}

void TestDarkPalette::colourDialogsAndRestoreStartFromBlackOnWhite()
{
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    // Stopped so that none of them can act while a dialog is open or before its colours are
    // checked.
    for (QTimer *timer : {form->tmr2, form->tmr3, form->tmr4, form->tmr5, form->tmr6})
        timer->stop();

    QColor offeredText;
    // Has to be in place before the click, which does not return until the dialog is closed. The
    // callback notes the offered colour before it picks another, and fired() then proves that a
    // dialog did open.
    auto watch = test::whenModal([&](QWidget *) {
        offeredText = form->dlgColor1->currentColor();
        form->dlgColor1->setCurrentColor(Qt::yellow);
        form->dlgColor1->accept();
    });
    form->btn14Click();
    QVERIFY(watch.fired());
    // Black, although the scheme's own text colour is the light 0xee: the dialog starts from the
    // sample's colour.
    QCOMPARE(offeredText, QColor(Qt::black));
    QCOMPARE(form->lbl7->palette().color(QPalette::WindowText), QColor(Qt::yellow));

    QColor offeredBack;
    watch = test::whenModal([&](QWidget *) {
        offeredBack = form->dlgColor2->currentColor();
        form->dlgColor2->setCurrentColor(Qt::darkBlue);
        form->dlgColor2->accept();
    });
    form->btn15Click();
    QVERIFY(watch.fired());
    QCOMPARE(offeredBack, QColor(Qt::white));
    QCOMPARE(form->pnl1->palette().color(QPalette::Window), QColor(Qt::darkBlue));

    // Text is yellow and the ground dark blue by now, so Restore has two changed colours to undo,
    // and must not fall back to the dark scheme's.
    form->btn11Click();
    const QImage panel = form->pnl1->grab().toImage();
    QCOMPARE(panel.pixel(panel.width() - 2, panel.height() - 2), QColor(Qt::white).rgb());
    for (AutoLabel *label : {form->lbl7, form->lbl1, form->lbl4, form->lbl5}) {
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(darkPixels(panel, label->geometry().intersected(panel.rect())) > label->width() / 4);
    }
}

ORVANE_TEST_MAIN(TestDarkPalette, "Arial", "Trebuchet MS", "Delta Sans")

#include "tst_darkpalette.moc"

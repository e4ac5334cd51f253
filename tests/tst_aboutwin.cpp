// SPDX-License-Identifier: MIT
#include "AutoLabel.h"
#include "FontResolver.h"
#include "MemoryStatus.h"
#include "Unit1.h"
#include "Unit2.h"
#include "testsupport.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Tests the About window together with the main window that opens it: layout, texts, dimming, the
// sliding author panel, focus, memory lines and pictures. init() builds a new pair of windows for
// each test row and points the globals Form1 and aboutwin1 at them; cleanup() takes them down
// again. Animations are mostly driven by calling the tick handlers directly until their timer
// stops, which makes tick counts and intermediate values exact. Tests that depend on activation,
// exposure or the readout timer run the event loop instead. The message handler kept here is the
// one that was in place before the filter below.
QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform cannot pass size constraints on, and says so on every
// step of the slide.
void dropSizeHintWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only this one message is dropped; the rest goes on to the previous handler, so
    // initTestCase() must have stored it.
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    defaultMessageHandler(type, context, message);
}

int recordedOpacity(const QWidget *window)
{
    // A property that was not set reads as 0, so a missing record fails the comparisons with 255
    // instead of passing as opaque.
    return window->property("orvaneOpacity").toInt();
}

// The mean difference of two pictures of one size, per colour channel (0 to 255).
double meanDifference(const QImage &a, const QImage &b)
{
    // One 32-bit format for both lets the scan lines be read as QRgb whatever the pictures came
    // in; alpha plays no part in the sum.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // Pictures of different size count as wholly different: 255 is the largest mean possible.
    if (x.size() != y.size())
        return 255;
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            sum += qAbs(qRed(p[column]) - qRed(q[column])) + qAbs(qGreen(p[column]) - qGreen(q[column]))
                   + qAbs(qBlue(p[column]) - qBlue(q[column]));
        }
    }
    // Three channels per pixel: two pixels that differ by 6 in one channel give 6 / (3 * 2 * 1) =
    // 1. Two empty pictures give 0 / 0, which is not a number and fails a less-than check.
    return double(sum) / (3.0 * x.width() * x.height());
}

// An SVG drawn on white into an image of the given size in device pixels.
QImage drawnFromSvg(const QString &svg, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the transparent parts of an SVG leave the
    // background as it is.
    image.fill(Qt::white);
    QSvgRenderer renderer(svg);
    QPainter painter(&image);
    // Without a target rectangle the drawing is stretched over the whole image, so the image size
    // alone sets the resolution.
    renderer.render(&painter);
    return image;
}

QStringList lines(const QPlainTextEdit *memo)
{
    // An empty memo gives one empty line, not an empty list.
    return memo->toPlainText().split(QLatin1Char('\n'));
}

} // namespace

class TestAboutWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void frameAtCreation();
    void componentPlaces_data();
    void componentPlaces();
    void contentAndTabOrder();
    void memoryLinesFilledBeforeFirstShow();
    void showingDimsAndDisablesTheMainWindow();
    void authorSlidesOpenBlinksThenSlidesShut();
    void authorDecidesByHeight_data();
    void authorDecidesByHeight();
    void newShowingCollapsesAndKeepsThePlace();
    void focusStaysInSightWhileTheAuthorPanelSlides();
    void disabledMainWindowKeepsItsLookAndTakesNoInput_data();
    void disabledMainWindowKeepsItsLookAndTakesNoInput();
    void memoryLinesReadWhole_data();
    void memoryLinesReadWhole();
    void picturesFollowThePixelRatio_data();
    void picturesFollowThePixelRatio();
    void picturesFollowTheScreen();

private:
    // Drives an animation by its tick handler until its timer stops; returns the ticks.
    int runToEnd(QTimer *timer, void (Taboutwin1::*tick)(), QList<int> *heights = nullptr);
    // Shows the About window from the main window and lets the dim finish.
    void openAbout();

    // These two own the windows; Form1 and aboutwin1 only point at them. Members are destroyed in
    // reverse order, so the About window goes first here too, as in cleanup().
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<Taboutwin1> m_about;
};

void TestAboutWindow::initTestCase()
{
    defaultMessageHandler = qInstallMessageHandler(dropSizeHintWarnings);
    // Runs before the first init(), so the font is settled when the first window is built.
    orvane::resolveApplicationFont();
}

void TestAboutWindow::init()
{
    m_form = std::make_unique<TForm1>();
    Form1 = m_form.get();
    // The main window as it stands after its start-up fade-in.
    m_form->tmr2->stop();
    // Dimming starts from fully opaque, which the tick counts in the tests rely on.
    m_form->setAlphaBlendValue(255);
    m_about = std::make_unique<Taboutwin1>();
    aboutwin1 = m_about.get();
}

void TestAboutWindow::cleanup()
{
    // Nothing here sets the globals back to null, so the checks below hold only if the windows'
    // destructors do it.
    m_about.reset();
    m_form.reset();
    QCOMPARE(aboutwin1, nullptr);
    QCOMPARE(Form1, nullptr);
}

int TestAboutWindow::runToEnd(QTimer *timer, void (Taboutwin1::*tick)(), QList<int> *heights)
{
    int ticks = 0;
    // The limit turns a timer that does not stop into a wrong count instead of a hang. The loop
    // itself runs no events, so the real timer adds no ticks of its own.
    while (timer->isActive() && ticks < 1000) {
        (m_about.get()->*tick)();
        ++ticks;
        // Taken after the tick, so the first entry is the height after one step, not the starting
        // height.
        if (heights)
            heights->append(m_about->outerHeight());
    }
    return ticks;
}

void TestAboutWindow::openAbout()
{
    // The click shows the About window and starts tmr3, the timer that dims the main window; its
    // ticks are then played out at once.
    m_form->btn1Click();
    while (m_form->tmr3->isActive())
        m_form->tmr3Timer();
}

void TestAboutWindow::frameAtCreation()
{
    Taboutwin1 &about = *m_about;
    QVERIFY(!about.isVisible());
    QVERIFY(about.isWindow());
    QCOMPARE(about.windowTitle(), QStringLiteral("About"));

    const Qt::WindowFlags flags = about.windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    // The mask picks out the title bar's menu and buttons; comparing with empty flags demands that
    // none of them is set.
    QCOMPARE(flags
                 & (Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint
                    | Qt::WindowContextHelpButtonHint),
             Qt::WindowFlags());

    QCOMPARE(about.minimumWidth(), 417);
    QCOMPARE(about.maximumWidth(), 417);
    // Equal limits in both directions mean the user cannot resize the window; only the code
    // changes its height.
    QCOMPARE(about.minimumHeight(), about.maximumHeight());
    QCOMPARE(about.outerHeight(), 275);
    QVERIFY(!about.windowIcon().isNull());

    QVERIFY(!about.alphaBlend());
    QCOMPARE(about.alphaBlendValue(), quint8(255));
    QCOMPARE(recordedOpacity(&about), 255);

    // The memory readout runs from creation on, while the four animation timers wait for their
    // turn.
    QVERIFY(about.tmr1->isActive());
    for (QTimer *t : {about.tmr2, about.tmr3, about.tmr4, about.tmr5})
        QVERIFY2(!t->isActive(), qPrintable(t->objectName()));
    QCOMPARE(about.tmr2->interval(), 10);
    QCOMPARE(about.tmr4->interval(), 10);
}

void TestAboutWindow::componentPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    // The right edges line up at x 409: 16 + 393 for mmo1, 320 + 89 for btn1, 8 + 401 for bvl2 and
    // 112 + 297 for mmo2. The last two rows, from y 264 to 393, make up the author panel.
    QTest::newRow("img2 banner") << "img2" << QRect(0, 0, 417, 81);
    QTest::newRow("bvl1") << "bvl1" << QRect(16, 72, 393, 17);
    QTest::newRow("mmo1") << "mmo1" << QRect(16, 88, 393, 89);
    QTest::newRow("btn2 Author") << "btn2" << QRect(224, 208, 89, 25);
    QTest::newRow("btn1 Ok") << "btn1" << QRect(320, 208, 89, 25);
    QTest::newRow("bvl2") << "bvl2" << QRect(8, 240, 401, 9);
    QTest::newRow("img1 portrait") << "img1" << QRect(8, 264, 97, 129);
    QTest::newRow("mmo2") << "mmo2" << QRect(112, 264, 297, 129);
}

void TestAboutWindow::componentPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    // Looked up by object name, so renaming a widget object fails here even if its place is right.
    auto *widget = m_about->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->geometry(), place);
}

void TestAboutWindow::contentAndTabOrder()
{
    Taboutwin1 &about = *m_about;
    QCOMPARE(about.lbl3->caption(), QStringLiteral("Loading..."));
    QCOMPARE(about.lbl4->caption(), QStringLiteral("Loading..."));
    QCOMPARE(about.lbl3->pos(), QPoint(16, 192));
    QCOMPARE(about.lbl4->pos(), QPoint(16, 216));
    QCOMPARE(about.btn2->text(), QStringLiteral("&Author"));
    QCOMPARE(about.btn1->text(), QStringLiteral("&Ok"));

    QCOMPARE(about.img2->pixmap().size(), QSize(417, 81));
    QVERIFY(!about.img1->pixmap().isNull());
    QVERIFY(about.img1->hasScaledContents());
    QVERIFY(!about.img1->toolTip().isEmpty());

    const QStringList product = lines(about.mmo1);
    QCOMPARE(product.size(), 9);
    QCOMPARE(product.first(), QStringLiteral("Orvane Font Browser 1.0 beta."));
    for (int empty : {1, 4, 6})
        QVERIFY2(product.at(empty).isEmpty(), qPrintable(product.at(empty)));
    const QStringList author = lines(about.mmo2);
    QCOMPARE(author.size(), 6);
    QVERIFY(author.at(2).isEmpty());
    for (const QPlainTextEdit *memo : {about.mmo1, about.mmo2}) {
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    // Tab goes to btn1 before btn2, although btn2 stands to the left of it.
    const QList<QWidget *> expected{about.mmo1, about.btn1, about.btn2, about.mmo2};
    QList<QWidget *> chain;
    QWidget *w = about.mmo1;
    // The focus chain is a ring that also runs through widgets Tab does not stop at, so those are
    // filtered out. The walk ends back at mmo1, or at ten entries if it does not get there.
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            chain.append(w);
        w = w->nextInFocusChain();
    } while (w != about.mmo1 && chain.size() < 10);
    QCOMPARE(chain, expected);
}

void TestAboutWindow::memoryLinesFilledBeforeFirstShow()
{
    // Only the readout timer's own ticks fill them: nothing else runs here.
    const QRegularExpression physical(QStringLiteral("^Available Physical Memory : \\d*/\\d+ MB$"));
    // The first figure may be blank, the second may not. \s instead of a space also lets the line
    // break after the colon, and the spelling has to match the label's.
    const QRegularExpression virtualLine(QStringLiteral("^Available Virual Memory :\\s\\d*/\\d+ MB$"));
    // Waiting runs the event loop, which lets tmr1 fire. Only lbl4 is waited for, so lbl3 must be
    // filled no later than it.
    QTRY_VERIFY_WITH_TIMEOUT(m_about->lbl4->caption() != QStringLiteral("Loading..."), 2000);
    QVERIFY2(physical.match(m_about->lbl3->caption()).hasMatch(), qPrintable(m_about->lbl3->caption()));
    QVERIFY2(virtualLine.match(m_about->lbl4->caption()).hasMatch(), qPrintable(m_about->lbl4->caption()));
    QVERIFY(!m_about->isVisible());
    QVERIFY(m_about->tmr1->isActive());

    // The labels fit their lines, whatever length the figures give them.
    QCOMPARE(m_about->lbl3->size(), m_about->lbl3->sizeHint());
    QVERIFY(m_about->lbl3->width() > 47);
}

void TestAboutWindow::showingDimsAndDisablesTheMainWindow()
{
    m_form->btn1Click();
    QVERIFY(m_about->isVisible());
    QVERIFY(!m_form->isWindowEnabled());
    QCOMPARE(m_about->outerHeight(), 275);
    QVERIFY(m_form->tmr3->isActive());

    int ticks = 0;
    while (m_form->tmr3->isActive() && ticks < 1000) {
        m_form->tmr3Timer();
        ++ticks;
    }
    QCOMPARE(m_form->alphaBlendValue(), quint8(80));
    // From 255 down to 80 is 175, which is 35 steps of 5; one more tick finds the end reached and
    // stops the timer.
    QCOMPARE(ticks, 35 + 1);

    // Turns null if the window is deleted, so the check after the click proves that Ok hides the
    // window and leaves it alive for the next showing.
    QPointer<Taboutwin1> about = m_about.get();
    m_about->btn1->click();
    QVERIFY(about);
    QVERIFY(!m_about->isVisible());
    QVERIFY(m_form->isWindowEnabled());
    QVERIFY(m_form->tmr2->isActive());
    ticks = 0;
    while (m_form->tmr2->isActive() && ticks < 1000) {
        m_form->tmr2Timer();
        ++ticks;
    }
    QCOMPARE(m_form->alphaBlendValue(), quint8(255));
    // The way back takes the same 35 steps from 80 to 255, and the extra tick that stops tmr2.
    QCOMPARE(ticks, 35 + 1);
}

void TestAboutWindow::authorSlidesOpenBlinksThenSlidesShut()
{
    openAbout();
    Taboutwin1 &about = *m_about;

    about.btn2->click();
    QVERIFY(!about.btn2->isEnabled());
    QVERIFY(about.tmr2->isActive());
    QList<int> heights;
    // From 275 in steps of 5: the first tick gives 280, and the 32nd gives 280 + 5 * 31 = 435.
    QCOMPARE(runToEnd(about.tmr2, &Taboutwin1::tmr2Timer, &heights), 32);
    for (int i = 0; i < heights.size(); ++i)
        QCOMPARE(heights.at(i), 280 + 5 * i);
    QCOMPARE(about.outerHeight(), 435);
    QVERIFY(about.mmo2->geometry().bottom() < about.height());

    // The blink: alpha blending on, down to 80, back up, then opaque and usable again.
    QVERIFY(about.alphaBlend());
    QVERIFY(about.tmr5->isActive());
    QVERIFY(!about.btn2->isEnabled());
    QList<int> shown;
    int ticks = 0;
    // tmr5 fades down and tmr4 up. The last tick of tmr5 has to start tmr4 itself, otherwise both
    // are idle, the loop ends and the count falls short.
    while ((about.tmr5->isActive() || about.tmr4->isActive()) && ticks < 1000) {
        if (about.tmr5->isActive())
            about.tmr5Timer();
        else
            about.tmr4Timer();
        ++ticks;
        // The final tick is left out, since it stops tmr4 and makes the button usable in one go.
        if (about.tmr4->isActive() || about.tmr5->isActive())
            QVERIFY(!about.btn2->isEnabled());
        // Only changes are kept, so the two ticks that merely end a fade add nothing: 250 down to
        // 80 makes 35 values, 85 up to 255 another 35.
        if (shown.isEmpty() || shown.last() != recordedOpacity(&about))
            shown.append(recordedOpacity(&about));
    }
    QCOMPARE(ticks, 35 + 1 + 35 + 1);
    QCOMPARE(shown.size(), 35 + 35);
    QCOMPARE(*std::min_element(shown.cbegin(), shown.cend()), 80);
    QCOMPARE(shown.last(), 255);
    QVERIFY(!about.alphaBlend());
    QVERIFY(about.btn2->isEnabled());
    QCOMPARE(about.outerHeight(), 435);

    // Shut again: down to the first height below 275, usable at once, no blink.
    about.btn2->click();
    QVERIFY(about.tmr3->isActive());
    heights.clear();
    // 32 steps would end at 275 exactly; the slide stops only below it, so a 33rd leads to 270.
    QCOMPARE(runToEnd(about.tmr3, &Taboutwin1::tmr3Timer, &heights), 33);
    QCOMPARE(heights.first(), 430);
    QCOMPARE(about.outerHeight(), 270);
    QVERIFY(about.btn2->isEnabled());
    QVERIFY(!about.tmr5->isActive());
    QVERIFY(!about.alphaBlend());

    // And open from 270.
    about.btn2->click();
    // One step more than the first opening, as 435 - 270 is 165, or 33 steps of 5.
    QCOMPARE(runToEnd(about.tmr2, &Taboutwin1::tmr2Timer), 33);
    QCOMPARE(about.outerHeight(), 435);
}

void TestAboutWindow::authorDecidesByHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("expands");
    QTest::addColumn<bool>("collapses");
    QTest::newRow("collapsed 275") << 275 << true << false;
    QTest::newRow("collapsed 270") << 270 << true << false;
    QTest::newRow("below 400") << 395 << true << false;
    // The limit belongs to neither side: below 400 the window opens, above it shuts, and at 400
    // both timers stay idle.
    QTest::newRow("exactly 400 starts nothing") << 400 << false << false;
    QTest::newRow("above 400") << 405 << false << true;
    QTest::newRow("expanded 435") << 435 << false << true;
}

void TestAboutWindow::authorDecidesByHeight()
{
    QFETCH(int, height);
    QFETCH(bool, expands);
    QFETCH(bool, collapses);
    openAbout();
    m_about->setOuterHeight(height);
    QCOMPARE(m_about->outerHeight(), height);
    m_about->btn2Click();
    // Holds for all rows, also at 400 where no timer starts.
    QVERIFY(!m_about->btn2->isEnabled());
    QCOMPARE(m_about->tmr2->isActive(), expands);
    QCOMPARE(m_about->tmr3->isActive(), collapses);
}

void TestAboutWindow::newShowingCollapsesAndKeepsThePlace()
{
    openAbout();
    Taboutwin1 &about = *m_about;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centre = QRect(about.pos(), QSize(about.width(), about.outerHeight())).center();
    // One pixel of slack, because QRect::center() works in whole pixels and rounds for even sizes.
    QVERIFY2(qAbs(centre.x() - screen.center().x()) <= 1 && qAbs(centre.y() - screen.center().y()) <= 1,
             qPrintable(QStringLiteral("centre %1,%2").arg(centre.x()).arg(centre.y())));

    about.btn2Click();
    runToEnd(about.tmr2, &Taboutwin1::tmr2Timer);
    QCOMPARE(about.outerHeight(), 435);
    about.move(40, 30);
    // Read back instead of assuming 40, 30, in case the platform puts the window elsewhere.
    const QPoint place = about.pos();

    about.btn1Click();
    QVERIFY(!about.isVisible());
    // Hiding leaves the height alone; the collapse to 275 belongs to the next showing, as checked
    // below.
    QCOMPARE(about.outerHeight(), 435);

    m_form->btn1Click();
    QVERIFY(about.isVisible());
    QCOMPARE(about.outerHeight(), 275);
    QCOMPARE(about.pos(), place);
    QVERIFY(!m_form->isWindowEnabled());
}

void TestAboutWindow::focusStaysInSightWhileTheAuthorPanelSlides()
{
    openAbout();
    Taboutwin1 &about = *m_about;
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus checks need this first.
    QApplication::setActiveWindow(&about);
    QVERIFY(QTest::qWaitForWindowActive(&about));

    // Opening: the memo below is not in sight yet.
    about.btn2->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), about.btn2);
    QTest::keyClick(about.btn2, Qt::Key_Space);
    QVERIFY(about.tmr2->isActive());
    // Disabling the focused button makes Qt pass the focus along the tab order, where mmo2 comes
    // next, in the panel that is out of sight. The window has to send it to mmo1 instead.
    QCOMPARE(QApplication::focusWidget(), about.mmo1);
    runToEnd(about.tmr2, &Taboutwin1::tmr2Timer);
    // The blink is played to its end because btn2 stays disabled until then, and a disabled button
    // cannot take the focus for the second half.
    while (about.tmr5->isActive() || about.tmr4->isActive())
        about.tmr5->isActive() ? about.tmr5Timer() : about.tmr4Timer();
    QVERIFY(about.btn2->isEnabled());

    // Closing: the memo is in sight, but the collapse takes it away.
    about.btn2->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), about.btn2);
    QTest::keyClick(about.btn2, Qt::Key_Space);
    QVERIFY(about.tmr3->isActive());
    QCOMPARE(QApplication::focusWidget(), about.mmo1);
    runToEnd(about.tmr3, &Taboutwin1::tmr3Timer);
    QCOMPARE(QApplication::focusWidget(), about.mmo1);
}

void TestAboutWindow::disabledMainWindowKeepsItsLookAndTakesNoInput_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("styleSheet");
    // The rows depend on the styles installed, so their number differs between machines.
    for (const QString &key : QStyleFactory::keys())
        QTest::newRow(qPrintable(key)) << key << QString();
    // Colour tools set one; Qt then hands no palette from parent to child.
    QTest::newRow("Fusion and a style sheet")
        << QStringLiteral("Fusion") << QStringLiteral("QToolTip { padding: 1px }");
}

void TestAboutWindow::disabledMainWindowKeepsItsLookAndTakesNoInput()
{
    QFETCH(QString, style);
    QFETCH(QString, styleSheet);
    const QString desktopStyle = QApplication::style()->name();
    const QPalette desktopPalette = QApplication::palette();
    // A guard, because a failing check returns early, and the changed style, sheet and palette
    // would leak into the following rows.
    const auto restoreDesktop = qScopeGuard([&] {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(desktopStyle);
        QApplication::setPalette(desktopPalette);
    });
    QApplication::setStyle(style);
    qApp->setStyleSheet(styleSheet);
    // The two colours are button and window; Qt works out the other roles from them.
    const QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x20, 0x20, 0x20));

    TForm1 &form = *m_form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Row 2 is the mark for the input checks at the end: it must stay while the window is disabled
    // and move to 3 afterwards.
    form.lst1->setCurrentRow(2);
    form.lst1->setFocus();
    // Compared with its look as an inactive window, under the desktop's colours
    // and under dark ones: the About window takes the activation.
    auto elsewhere = std::make_unique<QWidget>();
    elsewhere->show();
    QApplication::setActiveWindow(elsewhere.get());
    QTRY_VERIFY(!form.isActiveWindow());
    QList<QWidget *> controls;
    for (QWidget *control : form.findChildren<QWidget *>()) {
        // The clock moves on by itself.
        if (control->isVisible() && control != form.lbl16)
            controls.append(control);
    }
    // Guards the comparisons below, which would pass without checking anything if the list were
    // empty.
    QVERIFY(controls.size() > 20);
    const auto looks = [&] {
        // Lets pending palette and activation changes reach the controls before they are drawn.
        QCoreApplication::processEvents();
        QList<QImage> images;
        for (QWidget *control : std::as_const(controls)) {
            // The slider's first picture after showing differs from all later ones.
            control->grab();
            images.append(control->grab().toImage());
        }
        return images;
    };
    // A failed check leaves only this lambda, so the callers ask currentTestFailed() before they
    // go on.
    const auto verifyLooks = [&](const QList<QImage> &expected) {
        const QList<QImage> now = looks();
        for (int i = 0; i < controls.size(); ++i) {
            QVERIFY2(now.at(i) == expected.at(i), qPrintable(controls.at(i)->objectName()));
        }
    };
    // Both sets of expected pictures are taken before the About window opens, and the palette is
    // put back so that the dimmed window starts from the desktop's colours.
    const QList<QImage> desktopLooks = looks();
    QApplication::setPalette(dark);
    const QList<QImage> darkLooks = looks();
    QApplication::setPalette(desktopPalette);
    elsewhere.reset();

    openAbout();
    QTRY_VERIFY(m_about->isActiveWindow());
    QVERIFY(!form.isWindowEnabled());
    // Not greyed: every control keeps its own state and is drawn as before.
    for (const QWidget *control : std::as_const(controls))
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    verifyLooks(desktopLooks);
    if (QTest::currentTestFailed())
        return;
    // The desktop turning dark meanwhile reaches it as it reaches any window.
    QApplication::setPalette(dark);
    verifyLooks(darkLooks);
    if (QTest::currentTestFailed())
        return;
    QApplication::setPalette(desktopPalette);

    // No input reaches it.
    QTest::mouseClick(form.btn3, Qt::LeftButton);
    QTest::keyClick(form.lst1, Qt::Key_Down);
    QTest::mouseClick(form.lst1->viewport(), Qt::LeftButton, {},
                      form.lst1->visualItemRect(form.lst1->item(5)).center());
    // Gives late events time to arrive. Any of the three inputs would show: btn3 or the Down key
    // would move to row 3, the click on the list to row 5.
    QTest::qWait(50);
    QCOMPARE(form.lst1->currentRow(), 2);

    // Made active, as a click on it would, it gives the activation back.
    QApplication::setActiveWindow(&form);
    QTRY_VERIFY(m_about->isActiveWindow());
    QVERIFY(!form.isActiveWindow());

    m_about->btn1Click();
    QVERIFY(form.isWindowEnabled());
    // The counter-check: the same click that did nothing before now moves the row from 2 to 3, so
    // the earlier silence was due to the disabled window.
    QTest::mouseClick(form.btn3, Qt::LeftButton);
    QCOMPARE(form.lst1->currentRow(), 3);
}

void TestAboutWindow::memoryLinesReadWhole_data()
{
    QTest::addColumn<quint64>("totalVirtual");
    QTest::addColumn<quint64>("availVirtual");
    QTest::newRow("32-bit process") << (quint64(2) << 30) << (quint64(1900) << 20);
    // The cast comes first, as a plain int cannot be shifted by 47. Counted in units of 1 << 20
    // bytes, the total is 134217728 and the available part 134217349, nine digits each.
    QTest::newRow("64-bit process") << (quint64(1) << 47) << ((quint64(1) << 47) - (quint64(379) << 20));
    QTest::newRow("64-bit, 57-bit addresses") << (quint64(1) << 56) << ((quint64(1) << 56) - (quint64(1) << 20));
}

// The memory lines are read whole where the layout puts them: nothing of
// them lies under the buttons or below the window's bottom edge, however
// long the figures are.
void TestAboutWindow::memoryLinesReadWhole()
{
    QFETCH(quint64, totalVirtual);
    QFETCH(quint64, availVirtual);
    orvane::MemoryStatus status;
    status.totalPhys = quint64(64) << 30;
    status.availPhys = quint64(60) << 30;
    status.totalVirtual = totalVirtual;
    status.availVirtual = availVirtual;
    m_about->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_about.get()));
    // Stopped before the made-up figures go in, or the next tick could replace them with the
    // machine's own.
    m_about->tmr1->stop();
    m_about->showMemoryStatus(status);
    const QString line = orvane::virtualMemoryLine(status);
    // simplified() turns a line break into one space, so a caption wrapped onto two lines still
    // equals the single line.
    QCOMPARE(m_about->lbl4->caption().simplified(), line);
    for (AutoLabel *label : {m_about->lbl3, m_about->lbl4}) {
        QCOMPARE(label->pos().x(), 16);
        // expandedTo() takes the larger width and height of the two, so the result equals the
        // label's size only if the hint is no larger either way.
        QVERIFY(label->size().expandedTo(label->sizeHint()) == label->size());
        // lbl4 starts at x 16 beside btn2 at x 224, so a line wider than 208 pixels would run
        // under the button.
        for (const QWidget *button : {static_cast<QWidget *>(m_about->btn1), static_cast<QWidget *>(m_about->btn2)})
            QVERIFY2(!label->geometry().intersects(button->geometry()), qPrintable(label->objectName()));
        // bvl2 covers y 240 to 248, so the label must end at 246 or above; from y 216 that leaves
        // lbl4 at most 31 pixels of height.
        QVERIFY2(label->geometry().bottom() < m_about->bvl2->geometry().bottom() - 1, qPrintable(label->objectName()));
        // Drawn to its last line: ink there.
        const QImage picture = label->grab().toImage();
        bool ink = false;
        const int lineHeight = QFontMetrics(label->font()).height();
        const QRect lastLine(0, label->height() - lineHeight, label->width(), lineHeight);
        // Stops at the first dark pixel, one with a grey value below 128. An empty strip means the
        // last line of text was cut off.
        for (int y = lastLine.top(); y <= lastLine.bottom() && !ink; ++y)
            for (int x = lastLine.left(); x <= lastLine.right() && !ink; ++x)
                ink = qGray(picture.pixel(x, y)) < 128;
        QVERIFY2(ink, qPrintable(label->objectName()));
    }
}

void TestAboutWindow::picturesFollowThePixelRatio_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("svg");
    QTest::addColumn<QSize>("size");
    QTest::newRow("banner") << QStringLiteral("img2") << QStringLiteral(":/pictures/banner.svg") << QSize(417, 81);
    QTest::newRow("portrait") << QStringLiteral("img1") << QStringLiteral(":/pictures/portrait.svg") << QSize(97, 129);
}

// CTest runs this also with QT_SCALE_FACTOR 1.5 and 2, as on a HiDPI screen:
// each picture is drawn from its SVG for the screen's pixels, never a bitmap
// made for 1:1 and blown up.
void TestAboutWindow::picturesFollowThePixelRatio()
{
    QFETCH(QString, label);
    QFETCH(QString, svg);
    QFETCH(QSize, size);
    openAbout();
    QTRY_VERIFY(m_about->isVisible());
    const qreal ratio = m_about->devicePixelRatioF();
    // Makes sure a scaled run really is scaled; otherwise it would quietly repeat the 1:1 checks.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());

    auto *image = m_about->findChild<QLabel *>(label);
    QVERIFY(image);
    QCOMPARE(image->size(), size);
    const QPixmap picture = image->pixmap();
    QCOMPARE(picture.devicePixelRatio(), ratio);
    // QSize rounds to whole pixels: at 1.5 the banner's 417 x 81 becomes 626 x 122.
    QCOMPARE(picture.size(), size * ratio);

    // What the label puts on the screen, pixel for pixel, against the SVG
    // drawn straight into the screen's pixels. At 1:1 the label shows the
    // committed bitmaps, rendered from the same SVGs by another renderer, the
    // portrait as a JPEG: near, not the same.
    const QImage shown = image->grab().toImage();
    QCOMPARE(shown.size(), size * ratio);
    const QImage sharp = drawnFromSvg(svg, size * ratio);
    const double difference = meanDifference(shown, sharp);
    // On the scale of 0 to 255 per channel; 1:1 gets more room because its bitmaps come from
    // another renderer.
    const double tolerance = ratio == 1 ? 4.0 : 1.0;
    QVERIFY2(difference < tolerance, qPrintable(QStringLiteral("differs from the SVG by %1").arg(difference)));
    if (ratio > 1) {
        // The soft picture this replaces: the 1:1 picture blown up.
        const QImage blownUp =
            drawnFromSvg(svg, size).scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Shows that the limit above means something: a blown-up picture has to be more than twice
        // as far from the sharp one as what the label shows.
        QVERIFY2(
            meanDifference(blownUp, sharp) > 2 * difference,
            qPrintable(QStringLiteral("blown up %1, shown %2").arg(meanDifference(blownUp, sharp)).arg(difference)));
    }
}

// CTest runs this with two screens, the second of ratio 2 (an output of
// scale 2 beside one of scale 1): moved there, the window draws its pictures
// anew for it rather than showing them pixel-doubled.
void TestAboutWindow::picturesFollowTheScreen()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The count is tested first, so at(1) is read only when a second screen exists.
    if (screens.size() < 2 || screens.at(0)->devicePixelRatio() == screens.at(1)->devicePixelRatio())
        QSKIP("needs two screens of different pixel ratios (tst_aboutwin.screens)");
    openAbout();
    QTRY_VERIFY(m_about->isVisible());
    auto *banner = m_about->findChild<QLabel *>(QStringLiteral("img2"));
    auto *portrait = m_about->findChild<QLabel *>(QStringLiteral("img1"));
    QVERIFY(banner && portrait);
    // There, back and there again, so that the pictures are renewed in both directions and not
    // just on the first move.
    for (QScreen *screen : {screens.at(1), screens.at(0), screens.at(1)}) {
        m_about->windowHandle()->setScreen(screen);
        // The new ratio may arrive through events, so it is waited for. The pictures are then
        // compared at once, so they must be redrawn by the time the window reports it.
        QTRY_COMPARE(m_about->devicePixelRatioF(), screen->devicePixelRatio());
        QCOMPARE(banner->pixmap().devicePixelRatio(), screen->devicePixelRatio());
        QCOMPARE(portrait->pixmap().devicePixelRatio(), screen->devicePixelRatio());
    }
}

// A Q_OBJECT class defined in a .cpp needs its moc output included in the same file, after the
// class definition.
ORVANE_TEST_MAIN(TestAboutWindow)

#include "tst_aboutwin.moc"

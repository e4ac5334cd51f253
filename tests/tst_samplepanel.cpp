// SPDX-License-Identifier: MIT
#include "AutoLabel.h"
#include "FontResolver.h"
#include "ScrollBox.h"
#include "TextFormats.h"
#include "TimerPacing.h"
#include "Unit1.h"
#include "Unit2.h"
#include "testsupport.h"

#include <QAccessible>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace orvane;

namespace {

// Counts what a caption or text change costs a widget: repaints, resizes,
// font and palette changes.
class CostCounter : public QObject
{
public:
    int events = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::UpdateRequest:
            ++events;
            break;
        default:
            break;
        }
        return false;
    }
};

QColor textColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::WindowText);
}

QColor backColour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Window);
}

} // namespace

class TestSamplePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startsUntouched();
    void typedTextReachesAllSamplesWithinOnePoll();
    void samplesReadInTheDirectionOfTheTextBox_data();
    void samplesReadInTheDirectionOfTheTextBox();
    void panelWidthUsesTheSampleAsItWasBeforeTheEdit();
    void pollWithNothingNewCostsNothing();
    void clockShowsTheLongTime();
    void clockFollowsALocaleChange();
    void textChangeReachesTheSamplesOnTheNextTurn();
    void clockWakesOnceASecond();
    void nothingTicksOnceTheWindowsAreSteady();
    void sliderToMinimum();
    void sliderNotificationWithoutMoveStillRuns();
    void assignedPositionIsClampedAndRunsOnlyOnChange();
    void secondWindowRunsTheSliderHandlerOnItsOwnChange();
    void sliderLeavesFocusWhenSettingsIsHidden();
    void restore_data();
    void restore();
    void sampleColourDialog();
    void backColourDialog();
    void dragPanel_data();
    void dragPanel();
    void dragFollowsTheScrollRange();
    void rightButtonDragsAndOpensTheMenuOnRelease();
    void pressOnASampleDoesNotDrag();
    void panelGoesBackIntoTheVisibleArea_data();
    void panelGoesBackIntoTheVisibleArea();
    void panelMenuRollsOutFromBottomToTop();

private:
    void showSettings();
    QList<AutoLabel *> samples() const { return {form->lbl7, form->lbl1, form->lbl4, form->lbl5}; }
    // A point on the panel itself, not on one of its labels.
    QPoint emptyPanelPoint() const;
    void stopAnimations();

    std::unique_ptr<TForm1> form;
};

void TestSamplePanel::initTestCase()
{
    resolveApplicationFont();
}

void TestSamplePanel::init()
{
    form = std::make_unique<TForm1>();
    Form1 = form.get();
}

void TestSamplePanel::cleanup()
{
    form.reset();
    Form1 = nullptr;
}

void TestSamplePanel::showSettings()
{
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->pgc1->setCurrentWidget(form->ts1);
}

QPoint TestSamplePanel::emptyPanelPoint() const
{
    const QPoint point(4, form->pnl1->height() - 4);
    return form->pnl1->childAt(point) ? QPoint() : point;
}

void TestSamplePanel::stopAnimations()
{
    for (QTimer *timer : {form->tmr2, form->tmr3, form->tmr4, form->tmr5, form->tmr6})
        timer->stop();
    form->setAlphaBlendValue(255);
}

void TestSamplePanel::startsUntouched()
{
    QVERIFY(form->trckbr1->toolTip().isEmpty());
    QCOMPARE(form->edt1->text(), QStringLiteral("24"));
    QCOMPARE(form->trckbr1->value(), 24);
    QCOMPARE(form->pnl1->pos(), QPoint(8, 3));
    QCOMPARE(backColour(form->pnl1), QColor(Qt::white));
    for (AutoLabel *label : samples())
        QCOMPARE(label->font().pointSize(), 24);
    QCOMPARE(form->pnl1->width(), form->lbl7->width() + 140);
}

void TestSamplePanel::typedTextReachesAllSamplesWithinOnePoll()
{
    showSettings();
    form->edt2->setFocus();
    QTest::keyClicks(form->edt2, QStringLiteral("Quartz"));
    form->tmr1Timer();
    for (AutoLabel *label : samples())
        QCOMPARE(label->caption(), QStringLiteral("Quartz"));
    // Typed text is shown as typed: an "&" is no accelerator marker.
    QTest::keyClicks(form->edt2, QStringLiteral(" & &Co"));
    form->tmr1Timer();
    for (AutoLabel *label : samples()) {
        QCOMPARE(label->displayedText(), QStringLiteral("Quartz & &Co"));
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), QStringLiteral("Quartz & &Co"));
    }
    QCOMPARE(form->lbl7->width(), form->lbl7->fontMetrics().horizontalAdvance(QStringLiteral("Quartz & &Co")));

    form->edt2->selectAll();
    QTest::keyClick(form->edt2, Qt::Key_Backspace);
    QCOMPARE(form->pnl1->width(), 377);
    form->tmr1Timer();
    const QStringList defaults{QStringLiteral("This is Normal Text"), QStringLiteral("This is Bold Text"),
                               QStringLiteral("This is Italic Text"), QStringLiteral("This is Underline Text")};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(samples().at(i)->caption(), defaults.at(i));
    // The poll leaves the panel as the edit left it.
    QCOMPARE(form->pnl1->width(), 377);
}

void TestSamplePanel::samplesReadInTheDirectionOfTheTextBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Arabic, then a mark") << QStringLiteral("\u0645\u0631\u062D\u0628\u0627!");
    QTest::newRow("Hebrew, Latin, Arabic")
        << QStringLiteral("\u05E9\u05DC\u05D5\u05DD abc \u0645\u0631\u062D\u0628\u0627");
    QTest::newRow("Latin, then Hebrew") << QStringLiteral("abc \u05E9\u05DC\u05D5\u05DD!");
}

// The samples read as the Sample Text box shows what was typed into it. The
// box's direction is read from the box: where it puts the start of the text.
void TestSamplePanel::samplesReadInTheDirectionOfTheTextBox()
{
    QFETCH(QString, text);
    showSettings();
    form->edt2->setText(text);
    form->tmr1Timer();
    form->edt2->setCursorPosition(0);
    const int start = form->edt2->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    form->edt2->setCursorPosition(text.size());
    const Qt::LayoutDirection box = start > form->edt2->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x()
                                        ? Qt::RightToLeft
                                        : Qt::LeftToRight;

    const auto drawn = [](QWidget *label) {
        QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        label->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    const auto written = [](AutoLabel *label, Qt::LayoutDirection direction) {
        QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setLayoutDirection(direction);
        painter.setFont(label->font());
        painter.setPen(label->palette().color(QPalette::WindowText));
        painter.drawText(label->contentsRect(), int(label->alignment()) | Qt::TextShowMnemonic | Qt::TextSingleLine,
                         label->caption());
        return image;
    };
    const Qt::LayoutDirection other = box == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
    for (AutoLabel *label : samples()) {
        QCOMPARE(label->displayedText(), text);
        QCOMPARE(drawn(label), written(label, box));
        // The two directions do order this text differently.
        QVERIFY(drawn(label) != written(label, other));
    }
}

void TestSamplePanel::panelWidthUsesTheSampleAsItWasBeforeTheEdit()
{
    form->tmr1Timer();
    const int defaultWidth = form->lbl7->width();
    form->edt2->setText(QStringLiteral("Wide wide wide wide wide wide"));
    QCOMPARE(form->pnl1->width(), defaultWidth + 100);

    form->tmr1Timer();
    const int wideWidth = form->lbl7->width();
    QVERIFY(wideWidth != defaultWidth);
    form->edt2->setText(QStringLiteral("W"));
    QCOMPARE(form->pnl1->width(), wideWidth + 100);
}

void TestSamplePanel::pollWithNothingNewCostsNothing()
{
    showSettings();
    form->tmr1->stop();
    form->edt2->setText(QStringLiteral("Steady"));
    form->tmr1Timer();
    QCoreApplication::processEvents();

    CostCounter counter;
    QList<QWidget *> watched{form->pnl1, form->edt2};
    for (AutoLabel *label : samples())
        watched.append(label);
    for (QWidget *widget : watched)
        widget->installEventFilter(&counter);
    QSignalSpy edits(form->edt2, &QLineEdit::textChanged);

    for (int i = 0; i < 20; ++i) {
        form->tmr1Timer();
        QCoreApplication::processEvents();
    }
    QCOMPARE(counter.events, 0);
    QCOMPARE(edits.count(), 0);

    // The counter does see a poll that brings something new.
    form->edt2->setText(QStringLiteral("Changed"));
    form->tmr1Timer();
    QTRY_VERIFY(counter.events > 0);
}

void TestSamplePanel::clockShowsTheLongTime()
{
    const QString before = formatLongTime(QTime::currentTime(), QLocale::system());
    form->tmr1Timer();
    const QString after = formatLongTime(QTime::currentTime(), QLocale::system());
    const QString shown = form->lbl16->caption();
    QVERIFY2(shown == before || shown == after, qPrintable(shown));
    // en_US: twelve hours, designator after the seconds, no time zone.
    QVERIFY2(QRegularExpression(QStringLiteral("^(1[0-2]|[1-9]):[0-5]\\d:[0-5]\\d [AP]M$")).match(shown).hasMatch(),
             qPrintable(shown));
}

// Linux tells a running program of no change of the regional settings, so
// QLocale::system() cannot be changed under the test; what can be shown is
// that the locale change Qt delivers redraws the clock at once.
void TestSamplePanel::clockFollowsALocaleChange()
{
    form->tmr1->stop();
    form->lbl16->setCaption(QStringLiteral("stale"));
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &change);
    QVERIFY(form->lbl16->caption() != QLatin1String("stale"));
    QVERIFY(form->lbl16->caption().contains(QLatin1Char(':')));
}

void TestSamplePanel::textChangeReachesTheSamplesOnTheNextTurn()
{
    showSettings();
    QCoreApplication::processEvents();
    const int before = form->lbl7->width();
    CostCounter counter;
    form->lbl7->installEventFilter(&counter);
    for (const char *text : {"Q", "Qu", "Quartz"})
        form->edt2->setText(QLatin1String(text));
    // Within the handler the samples still show the old text and the panel
    // is sized on it ...
    QCOMPARE(form->lbl7->caption(), QStringLiteral("This is Normal Text"));
    QCOMPARE(form->pnl1->width(), before + 100);
    QCOMPARE(counter.events, 0);
    // ... and on the next turn of the event loop all four show the last text,
    // written once, without any poll.
    QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
    for (AutoLabel *label : samples())
        QCOMPARE(label->caption(), QStringLiteral("Quartz"));
    QCOMPARE(counter.events, 1);

    form->edt2->clear();
    QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
    QCOMPARE(form->lbl5->caption(), QStringLiteral("This is Underline Text"));
    QCOMPARE(form->pnl1->width(), 377);
}

// Each tick of the clock comes in a new second, shows that second and sets
// the next shot within the second after it.
void TestSamplePanel::clockWakesOnceASecond()
{
    QVERIFY(form->tmr1->isActive());
    QVERIFY(form->tmr1->isSingleShot());
    QCOMPARE(form->tmr1->timerType(), Qt::PreciseTimer);
    QList<qint64> tickSeconds;
    QStringList shown;
    QStringList expected;
    connect(form->tmr1, &QTimer::timeout, this, [&] {
        const QTime now = QTime::currentTime();
        tickSeconds.append(QDateTime::currentMSecsSinceEpoch() / 1000);
        expected.append(formatLongTime(now, QLocale::system()));
        // Handlers connected before this one have run: the label is written.
        QMetaObject::invokeMethod(
            this, [&] { shown.append(form->lbl16->caption()); }, Qt::QueuedConnection);
    });
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 2, 5000);
    QVERIFY(tickSeconds.at(1) > tickSeconds.at(0));
    for (int i = 0; i < 2; ++i) {
        const QString &caption = shown.at(i);
        QVERIFY2(caption == expected.at(i), qPrintable(caption + QLatin1String(" / ") + expected.at(i)));
    }
    QVERIFY(form->tmr1->isActive());
    QVERIFY(form->tmr1->remainingTime() <= 1000);
}

// The program as it idles: the main window shown with its fade-in over, the
// About window made and hidden with its first figures read. Then only the
// clock ticks, once a second.
void TestSamplePanel::nothingTicksOnceTheWindowsAreSteady()
{
    Taboutwin1 about;
    aboutwin1 = &about;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!form->tmr2->isActive(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(about.lbl4->caption() != QStringLiteral("Loading..."), 2000);
    QTest::qWait(50);

    const auto ticking = [&] {
        QStringList names;
        QList<QTimer *> timers = form->findChildren<QTimer *>();
        timers += about.findChildren<QTimer *>();
        for (const QTimer *timer : std::as_const(timers)) {
            if (timer->isActive())
                names.append((timer->parent() == &about ? QLatin1String("about.") : QLatin1String("form."))
                             + timer->objectName() + QLatin1Char(' ') + QString::number(timer->interval()));
        }
        return names;
    };
    const QStringList active = ticking();
    // The readout timer of the hidden window stays on, but waits for weeks.
    const QString readout = QStringLiteral("about.tmr1 %1").arg(std::numeric_limits<int>::max());
    QCOMPARE(active.size(), 2);
    QVERIFY2(active.contains(readout), qPrintable(active.join(QLatin1String(", "))));
    QVERIFY(form->tmr1->isActive());
    QVERIFY(form->tmr1->interval() <= 1000);

    // Whatever Qt or the windows run: over two and a half seconds every timer
    // event in the program is the clock's.
    struct TimerEvents : QObject
    {
        QHash<QObject *, int> byReceiver;
        bool eventFilter(QObject *receiver, QEvent *event) override
        {
            if (event->type() == QEvent::Timer)
                ++byReceiver[receiver];
            return false;
        }
    } events;
    qApp->installEventFilter(&events);
    QTest::qWait(2500);
    qApp->removeEventFilter(&events);
    QCOMPARE(events.byReceiver.keys(), QList<QObject *>{form->tmr1});
    QVERIFY2(events.byReceiver.value(form->tmr1) <= 3,
             qPrintable(QString::number(events.byReceiver.value(form->tmr1))));

    // Shown, the readout keeps its own pace; hidden again, it waits again.
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.tmr1->interval(), pacedInterval(1));
    QVERIFY(about.tmr1->isActive());
    about.btn1Click();
    QTRY_COMPARE(about.tmr1->interval(), std::numeric_limits<int>::max());
    QVERIFY(about.tmr1->isActive());
    aboutwin1 = nullptr;
}

void TestSamplePanel::sliderToMinimum()
{
    showSettings();
    form->btn11->setFocus();
    form->trckbr1->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(form->trckbr1->value(), 8);
    QCOMPARE(form->edt1->text(), QStringLiteral("8"));
    QCOMPARE(form->trckbr1->toolTip(), QStringLiteral("8"));
    for (AutoLabel *label : samples())
        QCOMPARE(label->font().pointSize(), 8);
    QCOMPARE(form->pnl1->width(), form->lbl7->width() + 140);
    QCOMPARE(form->focusWidget(), form->edt1);
}

void TestSamplePanel::sliderNotificationWithoutMoveStillRuns()
{
    showSettings();
    form->trckbr1->setValue(8);
    form->edt1->setText(QStringLiteral("x"));
    form->pnl1->resize(10, form->pnl1->height());
    form->btn11->setFocus();
    // Stepping down at the minimum moves nothing but is still a notification.
    form->trckbr1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(form->trckbr1->value(), 8);
    QCOMPARE(form->edt1->text(), QStringLiteral("8"));
    QCOMPARE(form->pnl1->width(), form->lbl7->width() + 140);
    QCOMPARE(form->focusWidget(), form->edt1);
}

void TestSamplePanel::assignedPositionIsClampedAndRunsOnlyOnChange()
{
    form->trckbr1->setValue(100);
    QCOMPARE(form->edt1->text(), QStringLiteral("48"));
    for (AutoLabel *label : samples())
        QCOMPARE(label->font().pointSize(), 48);

    form->edt1->setText(QStringLiteral("x"));
    form->trckbr1->setValue(48);
    QCOMPARE(form->edt1->text(), QStringLiteral("x"));

    form->trckbr1->setValue(-5);
    QCOMPARE(form->edt1->text(), QStringLiteral("8"));
    QCOMPARE(form->trckbr1->toolTip(), QStringLiteral("8"));
}

void TestSamplePanel::secondWindowRunsTheSliderHandlerOnItsOwnChange()
{
    form->trckbr1->setValue(8);
    QCOMPARE(form->edt1->text(), QStringLiteral("8"));
    TForm1 second;
    second.trckbr1->setValue(8);
    QCOMPARE(second.edt1->text(), QStringLiteral("8"));
    QCOMPARE(second.lbl7->font().pointSize(), 8);
}

void TestSamplePanel::sliderLeavesFocusWhenSettingsIsHidden()
{
    showSettings();
    form->pgc1->setCurrentWidget(form->ts2);
    form->lst2->setFocus();
    form->trckbr1->setValue(30);
    QCOMPARE(form->edt1->text(), QStringLiteral("30"));
    QCOMPARE(form->focusWidget(), form->lst2);
}

void TestSamplePanel::restore_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<bool>("settingsShowing");
    QTest::newRow("Restore on Settings") << false << true;
    QTest::newRow("menu on Settings") << true << true;
    QTest::newRow("menu on Charactors") << true << false;
}

void TestSamplePanel::restore()
{
    QFETCH(bool, fromMenu);
    QFETCH(bool, settingsShowing);
    showSettings();
    QVERIFY(form->lst1->count() > 2);
    form->lst1->setCurrentRow(2);
    const QString face = form->lbl7->font().family();
    form->edt2->setText(QStringLiteral("Typed"));
    form->tmr1Timer();
    form->trckbr1->setValue(40);
    for (AutoLabel *label : samples()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(palette);
    }
    QPalette panelPalette = form->pnl1->palette();
    panelPalette.setColor(QPalette::Window, Qt::blue);
    form->pnl1->setPalette(panelPalette);
    form->pnl1->move(120, 90);
    form->tmr6->stop();

    QWidget *focusBefore = form->lst2;
    if (!settingsShowing)
        form->pgc1->setCurrentWidget(form->ts2);
    focusBefore->setFocus();

    if (fromMenu) {
        QTest::mouseClick(form->pnl1, Qt::RightButton, {}, emptyPanelPoint());
        QTRY_VERIFY(form->pm1->isVisible());
        QCOMPARE(form->pm1->defaultAction(), form->Reset1);
        QCOMPARE(form->Reset1->text(), QStringLiteral("&Reset"));
        QTest::mouseClick(form->pm1, Qt::LeftButton, {}, form->pm1->actionGeometry(form->Reset1).center());
        QTRY_VERIFY(!form->pm1->isVisible());
    } else {
        QTest::mouseClick(form->btn11, Qt::LeftButton);
    }

    QVERIFY(form->tmr6->isActive());
    QVERIFY(form->edt2->text().isEmpty());
    QCOMPARE(form->pnl1->pos(), QPoint(3, 3));
    QCOMPARE(form->trckbr1->value(), 24);
    QCOMPARE(form->edt1->text(), QStringLiteral("24"));
    QCOMPARE(form->trckbr1->toolTip(), QStringLiteral("24"));
    // The samples still carry the typed text until the next poll.
    QCOMPARE(form->pnl1->width(), form->lbl7->width() + 140);
    QCOMPARE(form->focusWidget(), settingsShowing ? static_cast<QWidget *>(form->edt1) : focusBefore);
    for (AutoLabel *label : samples()) {
        QCOMPARE(label->font().pointSize(), 24);
        QCOMPARE(textColour(label), QColor(Qt::black));
        QCOMPARE(label->font().family(), face);
    }
    QCOMPARE(backColour(form->pnl1), QColor(Qt::white));
    QCOMPARE(form->lst1->currentRow(), 2);
    form->tmr1Timer();
    QCOMPARE(form->lbl7->caption(), QStringLiteral("This is Normal Text"));
    QCOMPARE(form->lbl5->caption(), QStringLiteral("This is Underline Text"));
}

void TestSamplePanel::sampleColourDialog()
{
    stopAnimations();
    const QColor start = textColour(form->lbl5);
    for (AutoLabel *label : samples())
        QCOMPARE(textColour(label), start);

    // Cancel: nothing changes; the window dims while the dialog is open and comes back after.
    QColor offered;
    bool dimmed = false;
    auto watch = test::whenModal([&](QWidget *modal) {
        QCOMPARE(modal, form->dlgColor1);
        offered = form->dlgColor1->currentColor();
        dimmed = form->tmr3->isActive();
        while (form->tmr3->isActive())
            form->tmr3Timer();
        QCOMPARE(int(form->alphaBlendValue()), 80);
        form->dlgColor1->setCurrentColor(Qt::green);
        form->dlgColor1->reject();
    });
    form->btn14Click();
    QVERIFY(watch.fired());
    QCOMPARE(offered, start);
    QVERIFY(dimmed);
    for (AutoLabel *label : samples())
        QCOMPARE(textColour(label), start);
    QVERIFY(form->tmr2->isActive());
    while (form->tmr2->isActive())
        form->tmr2Timer();
    QCOMPARE(int(form->alphaBlendValue()), 255);

    watch = test::whenModal([&](QWidget *) {
        form->dlgColor1->setCurrentColor(Qt::red);
        form->dlgColor1->accept();
    });
    form->btn14Click();
    QVERIFY(watch.fired());
    for (AutoLabel *label : samples())
        QCOMPARE(textColour(label), QColor(Qt::red));

    watch = test::whenModal([&](QWidget *) {
        offered = form->dlgColor1->currentColor();
        form->dlgColor1->reject();
    });
    form->btn14Click();
    QVERIFY(watch.fired());
    QCOMPARE(offered, QColor(Qt::red));
    for (AutoLabel *label : samples())
        QCOMPARE(textColour(label), QColor(Qt::red));
}

void TestSamplePanel::backColourDialog()
{
    stopAnimations();
    QColor offered;
    bool dimmed = false;
    auto watch = test::whenModal([&](QWidget *modal) {
        QCOMPARE(modal, form->dlgColor2);
        offered = form->dlgColor2->currentColor();
        dimmed = form->tmr3->isActive();
        // Let the dim finish, as a user's look at the dialog would: a dim
        // still running when the dialog closes stops the fade-in on its tick.
        while (form->tmr3->isActive())
            form->tmr3Timer();
        form->dlgColor2->setCurrentColor(Qt::blue);
        form->dlgColor2->accept();
    });
    form->btn15Click();
    QVERIFY(watch.fired());
    QVERIFY(dimmed);
    QCOMPARE(offered, QColor(Qt::white));
    QCOMPARE(backColour(form->pnl1), QColor(Qt::blue));
    QVERIFY(form->tmr2->isActive());

    watch = test::whenModal([&](QWidget *) {
        offered = form->dlgColor2->currentColor();
        form->dlgColor2->setCurrentColor(Qt::yellow);
        form->dlgColor2->reject();
    });
    form->btn15Click();
    QVERIFY(watch.fired());
    QCOMPARE(offered, QColor(Qt::blue));
    QCOMPARE(backColour(form->pnl1), QColor(Qt::blue));
}

void TestSamplePanel::dragPanel_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("middle") << Qt::MiddleButton;
    QTest::newRow("right") << Qt::RightButton;
}

void TestSamplePanel::dragPanel()
{
    QFETCH(Qt::MouseButton, button);
    showSettings();
    const QPoint grab = emptyPanelPoint();
    QVERIFY(!grab.isNull());
    const QPoint start = form->pnl1->pos();

    QTest::mousePress(form->pnl1, button, {}, grab);
    // The panel moves under the pointer, so each step is relative to the grab point.
    for (int dx = 5; dx <= 20; dx += 5) {
        QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(5, 0)), form->pnl1->mapToGlobal(grab + QPoint(5, 0)),
                         Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(form->pnl1, &move);
    }
    QTest::mouseRelease(form->pnl1, button, {}, grab);
    QCOMPARE(form->pnl1->pos(), start + QPoint(20, 0));

    // Moving without a button held drags nothing.
    QTest::mouseMove(form->pnl1, grab + QPoint(30, 30));
    QCOMPARE(form->pnl1->pos(), start + QPoint(20, 0));

    // A click on the empty area of the scroll box, left of the panel, puts it back.
    QWidget *area = form->scrlbx1->widget();
    const QPoint empty(2, form->pnl1->y() + 50);
    QVERIFY(!area->childAt(empty));
    QTest::mouseClick(area, Qt::LeftButton, {}, empty);
    QCOMPARE(form->pnl1->pos(), QPoint(3, 3));
}

// Through the window, as the window system delivers the buttons: there Qt
// asks for the context menu as the right button goes down. The right button
// drags the panel like any other, and the menu opens as it comes up, moved or
// not. The menu key still opens it at once.
void TestSamplePanel::rightButtonDragsAndOpensTheMenuOnRelease()
{
    showSettings();
    stopAnimations();
    QWindow *window = form->windowHandle();
    QVERIFY(window);
    // In sight: the window finds the panel there, not a label or the pages.
    const QPoint grab(4, 60);
    QCOMPARE(form->childAt(form->pnl1->mapTo(form.get(), grab)), form->pnl1);
    const QPoint start = form->pnl1->pos();
    const auto inWindow = [&](const QPoint &onPanel) { return form->pnl1->mapTo(form.get(), onPanel); };

    QTest::mousePress(window, Qt::RightButton, {}, inWindow(grab));
    QVERIFY(!form->pm1->isVisible());
    QTest::mouseMove(window, inWindow(grab + QPoint(15, 10)));
    QCOMPARE(form->pnl1->pos(), start + QPoint(15, 10));
    QVERIFY(!form->pm1->isVisible());
    QTest::mouseRelease(window, Qt::RightButton, {}, inWindow(grab));
    QTRY_VERIFY(form->pm1->isVisible());
    form->pm1->hide();
    QCOMPARE(form->pnl1->pos(), start + QPoint(15, 10));

    QTest::mouseClick(window, Qt::RightButton, {}, inWindow(grab));
    QTRY_VERIFY(form->pm1->isVisible());
    form->pm1->hide();
    QCOMPARE(form->pnl1->pos(), start + QPoint(15, 10));

    QContextMenuEvent key(QContextMenuEvent::Keyboard, grab, form->pnl1->mapToGlobal(grab));
    QCoreApplication::sendEvent(form->pnl1, &key);
    QVERIFY(form->pm1->isVisible());
    form->pm1->hide();
}

void TestSamplePanel::dragFollowsTheScrollRange()
{
    showSettings();
    const QPoint grab = emptyPanelPoint();
    QTest::mousePress(form->pnl1, Qt::LeftButton, {}, grab);
    QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(300, 200)),
                     form->pnl1->mapToGlobal(grab + QPoint(300, 200)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->pnl1, &move);
    QTest::mouseRelease(form->pnl1, Qt::LeftButton, {}, grab + QPoint(300, 200));
    QCOMPARE(form->pnl1->pos(), QPoint(8 + 300, 3 + 200));

    const QWidget *area = form->scrlbx1->widget();
    QCOMPARE(area->width(), form->pnl1->geometry().right() + 1);
    QCOMPARE(area->height(), form->pnl1->geometry().bottom() + 1);
    QTRY_COMPARE(form->scrlbx1->horizontalScrollBar()->maximum(), area->width() - form->scrlbx1->viewport()->width());
    QTRY_COMPARE(form->scrlbx1->verticalScrollBar()->maximum(), area->height() - form->scrlbx1->viewport()->height());

    // Nothing limits the drag, not even the top-left corner.
    QTest::mousePress(form->pnl1, Qt::LeftButton, {}, grab);
    QMouseEvent back(QEvent::MouseMove, QPointF(grab - QPoint(400, 400)),
                     form->pnl1->mapToGlobal(grab - QPoint(400, 400)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->pnl1, &back);
    QTest::mouseRelease(form->pnl1, Qt::LeftButton, {}, grab);
    QCOMPARE(form->pnl1->pos(), QPoint(8 - 100, 3 - 200));
}

void TestSamplePanel::pressOnASampleDoesNotDrag()
{
    showSettings();
    const QPoint start = form->pnl1->pos();
    const QPoint onLabel = form->lbl7->rect().center();
    QTest::mousePress(form->lbl7, Qt::LeftButton, {}, onLabel);
    QMouseEvent move(QEvent::MouseMove, QPointF(onLabel + QPoint(20, 0)),
                     form->lbl7->mapToGlobal(onLabel + QPoint(20, 0)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->lbl7, &move);
    QTest::mouseRelease(form->lbl7, Qt::LeftButton, {}, onLabel + QPoint(20, 0));
    // A move over the panel afterwards must not find a drag going on either.
    QMouseEvent over(QEvent::MouseMove, QPointF(emptyPanelPoint() + QPoint(20, 0)),
                     form->pnl1->mapToGlobal(emptyPanelPoint() + QPoint(20, 0)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(form->pnl1, &over);
    QCOMPARE(form->pnl1->pos(), start);

    // So only the panel shows the size-all pointer; its labels show the arrow.
    QCOMPARE(form->pnl1->cursor().shape(), Qt::SizeAllCursor);
    const QList<AutoLabel *> labels = form->pnl1->findChildren<AutoLabel *>();
    QCOMPARE(labels.size(), 8);
    for (const AutoLabel *label : labels)
        QVERIFY2(label->cursor().shape() == Qt::ArrowCursor, qPrintable(label->objectName()));
}

void TestSamplePanel::panelGoesBackIntoTheVisibleArea_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("sideways");
    const char *ways[] = {"restore", "panel menu reset", "click on the empty area"};
    for (int way = 0; way < 3; ++way) {
        QTest::addRow("%s, scrolled down", ways[way]) << way << false;
        QTest::addRow("%s, scrolled down and sideways", ways[way]) << way << true;
    }
}

// The box measures its children's places from the corner of its visible
// area: with the box scrolled, 3,3 is there, not in the scrolled-away content.
void TestSamplePanel::panelGoesBackIntoTheVisibleArea()
{
    QFETCH(int, way);
    QFETCH(bool, sideways);
    showSettings();
    stopAnimations();
    form->pnl1->move(form->pnl1->x() + (sideways ? 600 : 0), 400);
    QScrollBar *down = form->scrlbx1->verticalScrollBar();
    QScrollBar *across = form->scrlbx1->horizontalScrollBar();
    QTRY_VERIFY(down->maximum() > 300);
    down->setValue(down->maximum());
    if (sideways) {
        QTRY_VERIFY(across->maximum() > 400);
        across->setValue(across->maximum());
    }

    if (way == 0) {
        form->btn11Click();
    } else if (way == 1) {
        form->Reset1Click();
    } else {
        QWidget *area = form->scrlbx1->widget();
        const QPoint empty = area->mapFrom(form->scrlbx1->viewport(), QPoint(2, 2));
        QCOMPARE(area->childAt(empty), nullptr);
        QTest::mouseClick(area, Qt::LeftButton, {}, empty);
    }

    const QRect shown(form->pnl1->mapTo(form->scrlbx1->viewport(), QPoint()), form->pnl1->size());
    QCOMPARE(shown.top(), 3);
    if (sideways) {
        // A panel narrower than the box cannot stay at 3 once the range has
        // shrunk to its right edge; the box scrolls back and it is wholly in view.
        QVERIFY2(shown.left() >= 3 && shown.right() < form->scrlbx1->viewport()->width(),
                 qPrintable(QStringLiteral("%1..%2").arg(shown.left()).arg(shown.right())));
    } else {
        QCOMPARE(shown.left(), 3);
    }
}

void TestSamplePanel::panelMenuRollsOutFromBottomToTop()
{
    showSettings();
    stopAnimations();
    QMenu *menu = form->pm1;
    // Where the menu's visible part begins, each time it changes while it opens.
    QList<int> tops;
    const auto record = [&] {
        const QRect shown = menu->mask().boundingRect();
        const int top = shown.isEmpty() ? 0 : shown.top();
        if (!shown.isEmpty())
            QCOMPARE(shown.bottom(), menu->height() - 1);
        if (tops.isEmpty() || tops.last() != top)
            tops.append(top);
    };
    for (int showing = 0; showing < 2; ++showing) {
        tops.clear();
        QTest::mouseClick(form->pnl1, Qt::RightButton, {}, emptyPanelPoint());
        QVERIFY(menu->isVisible());
        record();
        QVERIFY(QTest::qWaitFor(
            [&] {
                record();
                return menu->mask().isEmpty();
            },
            2000));
        // From a sliver at the bottom edge up to the whole menu.
        QVERIFY2(tops.size() >= 4, qPrintable(QString::number(tops.size())));
        QVERIFY(tops.first() >= menu->height() - 2);
        QCOMPARE(tops.last(), 0);
        QVERIFY(std::is_sorted(tops.rbegin(), tops.rend()));
        menu->hide();
    }
}

ORVANE_TEST_MAIN(TestSamplePanel, "Arial", "Trebuchet MS", "Delta Sans", "Echo Serif", "Foxtrot Mono")

#include "tst_samplepanel.moc"

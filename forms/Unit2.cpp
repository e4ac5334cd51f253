// SPDX-License-Identifier: MIT
#include "Unit2.h"

#include "FontResolver.h"
#include "MaximiseGuard.h"
#include "MemoryStatus.h"
#include "Opacity.h"
#include "OrvaneResources.h"
#include "OutOfSight.h"
#include "OwnTitleBar.h"
#include "PushButtonKeys.h"
#include "RoomForCaptions.h"
#include "TimerPacing.h"
#include "Unit1.h"
#include "WholeControls.h"
#include "WindowFrame.h"
#include "WindowFrameTracker.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QTimer>

#include <limits>

Taboutwin1 *aboutwin1 = nullptr;

namespace {

constexpr int clientWidth = 417;
constexpr int collapsedHeight = 275;
constexpr int expandedAbove = 430;
constexpr int authorThreshold = 400;
constexpr int heightStep = 5;
// The readout's pace while the window is hidden: the timer stays on, but
// nobody can see the figures, so it waits (for weeks) for the next showing,
// which reads them at once and brings back the pace it was made with.
constexpr int hiddenReadoutPace = std::numeric_limits<int>::max();

// A bevel draws one line at an edge of its box, not across its middle.
void keepLineAtTop(QFrame *bevel)
{
    bevel->setFrameRect(QRect(0, 0, bevel->width(), 2));
}

void keepLineAtBottom(QFrame *bevel)
{
    bevel->setFrameRect(QRect(0, bevel->height() - 2, bevel->width(), 2));
}

} // namespace

Taboutwin1::Taboutwin1(QWidget *parent)
    : QWidget(parent)
{
    setupUi(this);
    createComponents();
    orvane::resolveWidgetFonts(this);
    orvane::makeRoomForCaptions(this);
    connectHandlers();
    orvane::pressButtonsWithReturn(this);

    // No system menu and no caption buttons: "&Ok" is the way out.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    // Qt's title bar on Wayland would offer minimise and maximise all the same.
    m_ownFrame = orvane::drawOwnTitleBarOnWayland(this);
    setWindowIcon(orvane::applicationIcon());
    // Closing it must never look like closing the last window of the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_frame = new orvane::WindowFrameTracker(this);
    // The main window's frame comes from the same window manager.
    m_frame->setStandIn([] { return Form1; });
    setFixedWidth(clientWidth + m_ownFrame.left() + m_ownFrame.right());
    orvane::keepControlsWhole(this);
    keepReadoutWhole();
    setOuterHeight(collapsedHeight);
    orvane::hideWhileOutOfSight(this, {img1, mmo2});
    new orvane::MaximiseGuard(this);
    orvane::keepAboveOnWayland(this, []() -> QWidget * { return Form1; });
    orvane::whenScreenChanges(this, [this] { showPictures(); });
    applyOpacity();
}

Taboutwin1::~Taboutwin1()
{
    if (aboutwin1 == this)
        aboutwin1 = nullptr;
}

void Taboutwin1::createComponents()
{
    showPictures();
    img1->setToolTipDuration(2500);
    keepLineAtTop(bvl1);
    keepLineAtBottom(bvl2);
    for (AutoLabel *label : {lbl3, lbl4})
        label->fitToText();
    // A 64-bit process's address space runs to nine digits of megabytes: the
    // virtual line then takes two lines, clear of the buttons beside it.
    lbl4->setWrapWidth(btn2->x() - lbl4->x() - lbl4->x() / 2);

    tmr1 = orvane::createTimer(this, "tmr1", 1, true);
    m_shownReadoutPace = tmr1->interval();
    tmr2 = orvane::createTimer(this, "tmr2", 10, false);
    tmr3 = orvane::createTimer(this, "tmr3", 10, false);
    tmr4 = orvane::createTimer(this, "tmr4", 5, false);
    tmr5 = orvane::createTimer(this, "tmr5", 5, false);
}

// At the pixel ratio of the screen the window is on, or will be on when shown.
void Taboutwin1::showPictures()
{
    const qreal ratio = devicePixelRatioF();
    if (!img2->pixmap().isNull() && img2->pixmap().devicePixelRatio() == ratio)
        return;
    img2->setPixmap(orvane::bannerPicture(ratio));
    img1->setPixmap(orvane::portraitPicture(ratio));
}

void Taboutwin1::connectHandlers()
{
    connect(btn2, &QPushButton::clicked, this, &Taboutwin1::btn2Click);
    connect(btn1, &QPushButton::clicked, this, &Taboutwin1::btn1Click);
    connect(tmr1, &QTimer::timeout, this, &Taboutwin1::tmr1Timer);
    connect(tmr2, &QTimer::timeout, this, &Taboutwin1::tmr2Timer);
    connect(tmr3, &QTimer::timeout, this, &Taboutwin1::tmr3Timer);
    connect(tmr4, &QTimer::timeout, this, &Taboutwin1::tmr4Timer);
    connect(tmr5, &QTimer::timeout, this, &Taboutwin1::tmr5Timer);
}

void Taboutwin1::setAlphaBlend(bool on)
{
    m_alphaBlend = on;
    applyOpacity();
}

void Taboutwin1::setAlphaBlendValue(quint8 value)
{
    m_alphaBlendValue = value;
    applyOpacity();
}

void Taboutwin1::applyOpacity()
{
    orvane::applyWindowOpacity(this, m_alphaBlend ? m_alphaBlendValue : orvane::opaqueOpacity);
}

int Taboutwin1::outerHeight() const
{
    return m_frame->outerHeight();
}

// The user cannot resize the window, but its handlers can.
void Taboutwin1::setOuterHeight(int height)
{
    m_frame->setOuterHeight(height);
}

void Taboutwin1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (tmr1->isActive() && tmr1->interval() != m_shownReadoutPace)
        tmr1->start(m_shownReadoutPace);
    if (event->spontaneous())
        return;
    showPictures();
    orvane::removeCaptionButtons(this);
    tmr1Timer();
    FormShow();
}

void Taboutwin1::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void Taboutwin1::FormShow()
{
    if (Form1)
        Form1->setWindowEnabled(false);
    setOuterHeight(collapsedHeight);
    if (m_placed)
        return;
    m_placed = true;
    m_frame->centreOnScreen();
}

void Taboutwin1::FormClose()
{
    if (!Form1)
        return;
    Form1->setWindowEnabled(true);
    orvane::startIfStopped(Form1->tmr2);
}

void Taboutwin1::tmr1Timer()
{
    // A hidden window's figures are read once, so that they are there before
    // its first showing, and then only while someone can see them.
    if (!isVisible()) {
        if (tmr1->isActive() && tmr1->interval() != hiddenReadoutPace)
            tmr1->start(hiddenReadoutPace);
        if (m_figuresRead)
            return;
    }
    const orvane::MemoryStatus status = orvane::readMemoryStatus();
    // Most ticks find the figures as they were: nothing to format then.
    if (m_figuresRead && status == m_shownStatus)
        return;
    showMemoryStatus(status);
}

void Taboutwin1::showMemoryStatus(const orvane::MemoryStatus &status)
{
    m_figuresRead = true;
    m_shownStatus = status;
    lbl3->setCaption(orvane::physicalMemoryLine(status));
    QString virtualLine = orvane::virtualMemoryLine(status);
    // Too long for the room beside the buttons, the figures go on below the words.
    if (lbl4->fontMetrics().horizontalAdvance(virtualLine) > lbl4->wrapWidth())
        virtualLine.replace(QStringLiteral(" : "), QStringLiteral(" :\n"));
    lbl4->setCaption(virtualLine);
    keepReadoutWhole();
}

// Whatever the frame takes of the outer height, the readout and the buttons
// beside it stay whole.
void Taboutwin1::keepReadoutWhole()
{
    int bottom = 0;
    for (const QWidget *widget : {static_cast<QWidget *>(lbl3), static_cast<QWidget *>(lbl4),
                                  static_cast<QWidget *>(btn1), static_cast<QWidget *>(btn2)})
        bottom = qMax(bottom, widget->geometry().bottom() + 1);
    // The bottom border of a frame the window draws itself is part of its client area.
    bottom += m_ownFrame.bottom();
    if (m_frame)
        m_frame->setMinimumClientHeight(bottom);
}

void Taboutwin1::btn2Click()
{
    handFocusOnFromAuthorButton();
    btn2->setEnabled(false);
    // The height the handlers set last, not the one the window system reported
    // last, which may lag a step behind.
    const int height = m_frame->heldOuterHeight();
    if (height > authorThreshold)
        orvane::startIfStopped(tmr3);
    else if (height < authorThreshold)
        orvane::startIfStopped(tmr2);
}

// Disabling the focused button hands the focus on along the tab chain, where
// the author memo comes next; but the memo is out of sight, or about to slide
// out of it. The focus goes to the next control that stays in view.
void Taboutwin1::handFocusOnFromAuthorButton()
{
    if (focusWidget() != btn2)
        return;
    for (QWidget *next = btn2->nextInFocusChain(); next && next != btn2; next = next->nextInFocusChain()) {
        if (next->window() == this && next != mmo2 && next->isVisibleTo(this) && next->isEnabled()
            && (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void Taboutwin1::tmr2Timer()
{
    tmr3->stop();
    setOuterHeight(m_frame->heldOuterHeight() + heightStep);
    if (m_frame->heldOuterHeight() > expandedAbove) {
        tmr2->stop();
        m_alphaBlendValue = orvane::opaqueOpacity;
        setAlphaBlend(true);
        orvane::startIfStopped(tmr5);
    }
}

void Taboutwin1::tmr3Timer()
{
    tmr2->stop();
    setOuterHeight(m_frame->heldOuterHeight() - heightStep);
    if (m_frame->heldOuterHeight() < collapsedHeight) {
        tmr3->stop();
        btn2->setEnabled(true);
    }
}

void Taboutwin1::tmr5Timer()
{
    tmr4->stop();
    if (m_alphaBlendValue != orvane::dimmedOpacity) {
        setAlphaBlendValue(orvane::opacityDown(m_alphaBlendValue));
        return;
    }
    orvane::startIfStopped(tmr4);
    tmr5->stop();
}

void Taboutwin1::tmr4Timer()
{
    tmr5->stop();
    if (m_alphaBlendValue != orvane::opaqueOpacity) {
        setAlphaBlendValue(orvane::opacityUp(m_alphaBlendValue));
        return;
    }
    tmr4->stop();
    setAlphaBlend(false);
    btn2->setEnabled(true);
}

void Taboutwin1::btn1Click()
{
    close();
}

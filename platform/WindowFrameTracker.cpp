// SPDX-License-Identifier: MIT
#include "WindowFrameTracker.h"

#include "WindowFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace orvane {

namespace {

int heightOf(const QMargins &margins)
{
    return qMax(0, margins.top() + margins.bottom());
}

} // namespace

WindowFrameTracker::WindowFrameTracker(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowFrameTracker::~WindowFrameTracker()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

void WindowFrameTracker::setStandIn(std::function<const QWidget *()> standIn)
{
    m_standIn = std::move(standIn);
}

// The window's own margins, not frameGeometry(): QWidget keeps the frame it
// measured before the window manager framed the window until the next move.
QMargins WindowFrameTracker::ownMargins() const
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen") || frameless())
        return {};
    const QWindow *handle = m_window->windowHandle();
    if (m_window->isVisible() && handle) {
        const QMargins margins = handle->frameMargins();
        if (!margins.isNull())
            m_ownMargins = margins;
    }
    return m_ownMargins;
}

QMargins WindowFrameTracker::margins() const
{
    const QMargins own = ownMargins();
    if (!own.isNull() || QGuiApplication::platformName() == QLatin1String("offscreen") || frameless() || !m_standIn)
        return own;
    const QWidget *standIn = m_standIn();
    const QWindow *handle = standIn ? standIn->windowHandle() : nullptr;
    if (!standIn || !standIn->isVisible() || !handle)
        return {};
    return handle->frameMargins();
}

// Such a window has no frame from the window manager, nor will it have one:
// another window's frame is no guess for it.
bool WindowFrameTracker::frameless() const
{
    return m_window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

int WindowFrameTracker::outerHeight() const
{
    return m_window->height() + heightOf(margins());
}

void WindowFrameTracker::setOuterHeight(int height)
{
    m_outerHeight = height;
    applyOuterHeight();
}

void WindowFrameTracker::setMinimumClientHeight(int height)
{
    if (qMax(1, height) == m_minimumClientHeight)
        return;
    m_minimumClientHeight = qMax(1, height);
    if (m_outerHeight > 0)
        applyOuterHeight();
}

int WindowFrameTracker::clientHeightFor(int frameHeight) const
{
    return qMax(m_minimumClientHeight, m_outerHeight - frameHeight);
}

// The fixed height is the one the window's own code set last, not the one the
// window system reported last, which may lag a step behind.
void WindowFrameTracker::applyOuterHeight()
{
    m_appliedFrameHeight = heightOf(margins());
    m_window->setFixedHeight(clientHeightFor(m_appliedFrameHeight));
}

void WindowFrameTracker::centreOnScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QWindow *handle = m_window->windowHandle();
    const QMargins frame = ownMargins();
    QSize client = m_window->size();
    if (m_outerHeight > 0)
        client.setHeight(clientHeightFor(heightOf(frame)));
    const QPoint frameTopLeft = centredFramePosition(client, frame, screen->availableGeometry());
    m_centreWhenFramed = !handle || frame.isNull();
    // Once the frame exists, place the frame itself: QWidget::move() compares
    // with the frame it measured before the window was framed and may think
    // the window is there already.
    if (m_centreWhenFramed)
        m_window->move(frameTopLeft);
    else
        handle->setFramePosition(frameTopLeft);
}

void WindowFrameTracker::frameMayHaveChanged()
{
    if (m_outerHeight > 0 && heightOf(margins()) != m_appliedFrameHeight)
        applyOuterHeight();
    if (m_centreWhenFramed && !ownMargins().isNull())
        centreOnScreen();
}

bool WindowFrameTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Move)
        frameMayHaveChanged();
    return QObject::eventFilter(watched, event);
}

bool WindowFrameTracker::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Qt takes the new frame into account only after this event, so look afterwards.
    if (isFrameChangeEvent(eventType, message, m_window->internalWinId()))
        QMetaObject::invokeMethod(this, &WindowFrameTracker::frameMayHaveChanged, Qt::QueuedConnection);
    return false;
}

} // namespace orvane

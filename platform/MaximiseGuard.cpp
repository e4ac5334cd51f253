// SPDX-License-Identifier: MIT
#include "MaximiseGuard.h"

#include "WaylandConfigureNotice.h"
#include "WindowFrame.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace orvane {

namespace {

constexpr Qt::WindowStates screenFilling = Qt::WindowMaximized | Qt::WindowFullScreen;

class EveryWindowGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window's native window exists from its first showing on, which is
        // all the guard needs; pop-ups are never maximised.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::WindowType type = widget->windowType();
        if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)
            && !widget->findChild<MaximiseGuard *>(QString(), Qt::FindDirectChildrenOnly))
            new MaximiseGuard(widget);
        return false;
    }
};

} // namespace

void guardEveryWindow(QObject *application)
{
    WaylandConfigureNotice::start();
    application->installEventFilter(new EveryWindowGuard(application));
}

MaximiseGuard::MaximiseGuard(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
    watchWindowHandle();
    if (WaylandConfigureNotice *notice = WaylandConfigureNotice::instance()) {
        connect(notice, &WaylandConfigureNotice::maximiseReceived, this, &MaximiseGuard::braceForMaximise);
        connect(notice, &WaylandConfigureNotice::configureApplied, this, [this] {
            // Qt reports the configure's state as it finishes applying it, so
            // a window still braced after that was not the one maximised.
            if (m_braced)
                QMetaObject::invokeMethod(this, &MaximiseGuard::unbrace, Qt::QueuedConnection);
        });
    }
}

bool MaximiseGuard::fits(Qt::WindowStates states) const
{
    const QScreen *screen = m_window->screen();
    if (!screen)
        return false;
    QSize room = states & Qt::WindowFullScreen ? screen->size() : screen->availableSize();
    if (!(states & Qt::WindowFullScreen)) {
        // A maximised window keeps its frame.
        const QRect frame = m_window->frameGeometry();
        const QRect client = m_window->geometry();
        room -= QSize(frame.width() - client.width(), frame.height() - client.height());
    }
    const QSize minimum = m_window->minimumSize();
    const QSize maximum = m_window->maximumSize();
    return minimum.width() <= room.width() && minimum.height() <= room.height() && maximum.width() >= room.width()
           && maximum.height() >= room.height();
}

bool MaximiseGuard::eventFilter(QObject *watched, QEvent *event)
{
    // The native window exists from the first showing on (or earlier, if
    // someone asked for its id); every showing looks again.
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange))
        watchWindowHandle();
    else if (watched == m_handle && event->type() == QEvent::WindowStateChange)
        stateApplied();
    return QObject::eventFilter(watched, event);
}

void MaximiseGuard::watchWindowHandle()
{
    QWindow *handle = m_window->windowHandle();
    if (!handle || handle == m_handle)
        return;
    if (m_handle) {
        m_handle->removeEventFilter(this);
        disconnect(m_handle, nullptr, this, nullptr);
    }
    m_handle = handle;
    // The signal comes as soon as anyone asks for a state, the event once the
    // window system has applied one.
    connect(handle, &QWindow::windowStateChanged, this, &MaximiseGuard::stateRequested);
    handle->installEventFilter(this);
}

void MaximiseGuard::stateRequested()
{
    if (!m_handle)
        return;
    // Only a window that chose its buttons lacks minimise: the default has them all.
    const Qt::WindowFlags flags = m_window->windowFlags();
    const bool offersNoMinimise = (flags & Qt::CustomizeWindowHint) && !(flags & Qt::WindowMinimizeButtonHint);
    // A modal window out of sight holds the windows it blocks, with no way
    // back through them.
    const bool holdsOthers = m_window->isModal();
    if ((m_handle->windowStates() & Qt::WindowMinimized) && onWayland()
        && (holdsOthers || (offersNoMinimise && !qobject_cast<QDialog *>(m_window)))) {
        QMetaObject::invokeMethod(this, &MaximiseGuard::showAgain, Qt::QueuedConnection);
        return;
    }
    const Qt::WindowStates filling = m_handle->windowStates() & screenFilling;
    if (!filling || fits(filling))
        return;
    if (!onWayland()) {
        m_handle->setWindowStates(m_handle->windowStates() & ~screenFilling);
        return;
    }
    // Already applied, and seen to: the compositor's own command, which Qt
    // reports after the state has been applied.
    if (m_yielding)
        return;
    // Our own request (Qt's title bar) has gone out and cannot be taken back
    // before it is answered: the answer must find the window free to take the
    // compositor's size.
    m_yielding = true;
    liftLimits();
}

void MaximiseGuard::stateApplied()
{
    if (!onWayland())
        return;
    const Qt::WindowStates filling = m_handle->windowStates() & screenFilling;
    if (filling && !fits(filling)) {
        // Asked for by us or by the compositor itself; in either case the
        // window either had its limits lifted in time (see braceForMaximise)
        // or keeps its size, which a full-screen window may. It is asked back
        // once it has shown itself so: weston forgets a request to leave the
        // state that comes before.
        m_yielding = true;
        m_braced = false;
        QMetaObject::invokeMethod(this, &MaximiseGuard::leaveMaximised, Qt::QueuedConnection);
        return;
    }
    if (!m_yielding && !m_braced)
        return;
    // Back to the normal state and size: the window's own limits hold again.
    m_yielding = false;
    m_braced = false;
    holdToLimits();
}

void MaximiseGuard::braceForMaximise()
{
    // The compositor's answer to nobody's request (weston's Super+Shift+M).
    // Qt would hold the window to its size as it applies the state, and a
    // maximised window of another size ends the program; with its limits
    // lifted first it takes the compositor's size, and is asked back as after
    // our own request. The message names no window: every window that could
    // not take the size is freed, and the others are held again once the
    // configure is applied.
    if (!m_handle || m_yielding || m_braced || !m_window->isVisible() || fits(Qt::WindowMaximized))
        return;
    m_braced = true;
    liftLimits();
}

void MaximiseGuard::unbrace()
{
    if (!m_braced)
        return;
    m_braced = false;
    if (!m_yielding)
        holdToLimits();
}

void MaximiseGuard::liftLimits()
{
    if (!m_handle)
        return;
    m_handle->setMinimumSize(QSize(0, 0));
    m_handle->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void MaximiseGuard::holdToLimits()
{
    if (!m_handle)
        return;
    // The maximum first: between the two the compositor is told the window
    // may shrink, never that it may grow.
    m_handle->setMaximumSize(m_window->maximumSize());
    m_handle->setMinimumSize(m_window->minimumSize());
}

void MaximiseGuard::leaveMaximised()
{
    if (m_handle && (m_handle->windowStates() & screenFilling))
        m_handle->setWindowStates(m_handle->windowStates() & ~screenFilling);
}

void MaximiseGuard::showAgain()
{
    // A new native window, which the compositor maps as any other. Hidden
    // and shown through the native window, which passes by a dialog's own
    // hiding: that would end the dialog.
    if (!m_window->isVisible() || !m_handle)
        return;
    m_handle->setVisible(false);
    // Both remember the minimised state, and the new native window would
    // ask for it again.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_handle->setWindowStates(m_handle->windowStates() & ~Qt::WindowMinimized);
    m_handle->setVisible(true);
}

} // namespace orvane

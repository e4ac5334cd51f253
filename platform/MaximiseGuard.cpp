// SPDX-License-Identifier: MIT
#include "MaximiseGuard.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace orvane {

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

MaximiseGuard::MaximiseGuard(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
    watchWindowHandle();
}

bool MaximiseGuard::isFixedSize() const
{
    return m_window->minimumSize() == m_window->maximumSize();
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
    if (!m_handle || !(m_handle->windowStates() & Qt::WindowMaximized) || !isFixedSize())
        return;
    if (!onWayland()) {
        m_handle->setWindowStates(m_handle->windowStates() & ~Qt::WindowMaximized);
        return;
    }
    // The request has gone out and cannot be taken back before it is answered:
    // the answer must find the window free to take the compositor's size.
    m_yielding = true;
    m_handle->setMinimumSize(QSize(0, 0));
    m_handle->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void MaximiseGuard::stateApplied()
{
    if (!m_yielding)
        return;
    if (m_handle->windowStates() & Qt::WindowMaximized) {
        // Once the window has shown itself at that size: weston forgets a
        // request to leave the state that comes before.
        QMetaObject::invokeMethod(this, &MaximiseGuard::leaveMaximised, Qt::QueuedConnection);
        return;
    }
    // Back to the normal state and size: the window's own limits hold again.
    m_yielding = false;
    m_handle->setMinimumSize(m_window->minimumSize());
    m_handle->setMaximumSize(m_window->maximumSize());
}

void MaximiseGuard::leaveMaximised()
{
    if (m_handle && (m_handle->windowStates() & Qt::WindowMaximized))
        m_handle->setWindowStates(m_handle->windowStates() & ~Qt::WindowMaximized);
}

} // namespace orvane

// SPDX-License-Identifier: MIT
#include "WindowDisabler.h"

#include "AssistiveInputGuard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

WindowDisabler::WindowDisabler(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_guard(new AssistiveInputGuard(window))
{}

void WindowDisabler::setWindowEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled) {
        qApp->removeEventFilter(this);
        m_guard->setHeld(false);
        m_active.clear();
        return;
    }
    QWidget *active = QApplication::activeWindow();
    m_active = active != m_window ? active : nullptr;
    qApp->installEventFilter(this);
    m_guard->setHeld(true);
}

bool WindowDisabler::belongsToWindow(QObject *object) const
{
    if (object->isWidgetType())
        return static_cast<QWidget *>(object)->window() == m_window;
    return object->isWindowType() && object == m_window->windowHandle();
}

bool WindowDisabler::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (watched == m_window)
            QMetaObject::invokeMethod(this, &WindowDisabler::handActivationBack, Qt::QueuedConnection);
        else if (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            m_active = static_cast<QWidget *>(watched);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (belongsToWindow(watched))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowDisabler::handActivationBack()
{
    if (m_enabled || !m_window->isActiveWindow() || !m_active || !m_active->isVisible())
        return;
    // Window managers offer minimising even to a window that asks for no such
    // button; minimised, it would leave nothing to click. Wayland lets no
    // client bring a window back from there: the request then does nothing.
    if (m_active->isMinimized())
        m_active->setWindowState(m_active->windowState() & ~Qt::WindowMinimized);
    m_active->raise();
    m_active->activateWindow();
}

// SPDX-License-Identifier: MIT
#include "WindowDisabler.h"

#include "AssistiveInputGuard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace {

// Tells when a modal window (a dialog, a message box) starts or stops
// blocking the window.
class BlockWatch : public QObject
{
public:
    BlockWatch(QWidget *window, std::function<void(bool)> changed)
        : QObject(window)
        , m_changed(std::move(changed))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)
            m_changed(event->type() == QEvent::WindowBlocked);
        return false;
    }

private:
    std::function<void(bool)> m_changed;
};

} // namespace

WindowDisabler::WindowDisabler(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_guard(new AssistiveInputGuard(window))
{
    // Qt keeps mouse and keyboard away from a window behind a modal dialog,
    // as the platform does by disabling the dialog's owner; assistive
    // technologies are kept away here.
    new BlockWatch(window, [this](bool blocked) {
        m_blocked = blocked;
        holdForAssistiveTechnologies();
    });
}

void WindowDisabler::holdForAssistiveTechnologies()
{
    m_guard->setHeld(!m_enabled || m_blocked);
}

void WindowDisabler::setWindowEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled) {
        qApp->removeEventFilter(this);
        holdForAssistiveTechnologies();
        m_active.clear();
        return;
    }
    QWidget *active = QApplication::activeWindow();
    m_active = active != m_window ? active : nullptr;
    qApp->installEventFilter(this);
    holdForAssistiveTechnologies();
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

// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>

class AssistiveInputGuard;
class QWidget;

// Disables a top-level window the way the platform does: it takes no input
// from the mouse, the keyboard or assistive technologies, does not stay active
// and tells screen readers it is unavailable, yet its controls keep their own
// enabled state and so their look. QWidget::setEnabled(false) would instead
// grey every control (styles draw a disabled control differently whatever its
// colours) and take the focus away from the one that had it.
// A click on the disabled window leaves the other window active.
// Assistive technologies are also kept away while a modal dialog blocks it.
class WindowDisabler : public QObject
{
public:
    explicit WindowDisabler(QWidget *window);

    bool isWindowEnabled() const { return m_enabled; }
    void setWindowEnabled(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool belongsToWindow(QObject *object) const;
    void handActivationBack();
    void holdForAssistiveTechnologies();

    QWidget *m_window;
    AssistiveInputGuard *m_guard;
    // The window that was active last besides ours; it keeps the activation.
    QPointer<QWidget> m_active;
    bool m_enabled = true;
    bool m_blocked = false;
};

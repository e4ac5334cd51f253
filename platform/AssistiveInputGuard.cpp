// SPDX-License-Identifier: MIT
#include "AssistiveInputGuard.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTabBar>

#include <optional>
#include <vector>

namespace {

template <typename Control> QList<Control *> controlsOf(const QWidget *window)
{
    QList<Control *> controls = window->findChildren<Control *>();
    controls.removeIf([window](const Control *control) { return control->window() != window; });
    return controls;
}

// Everything in a window that Qt's accessible interfaces let a caller change
// on a disabled control.
class ControlState
{
public:
    // The window's own controls only: its dialogs are its children too, and
    // they take input while it is held.
    explicit ControlState(const QWidget *window)
    {
        for (QLineEdit *edit : controlsOf<QLineEdit>(window))
            m_edits.push_back(
                {edit, edit->text(), edit->cursorPosition(), edit->selectionStart(), edit->selectionLength()});
        for (QAbstractItemView *view : controlsOf<QAbstractItemView>(window)) {
            if (QItemSelectionModel *selection = view->selectionModel())
                m_views.push_back({view, selection->currentIndex(), selection->selection()});
        }
        for (QTabBar *bar : controlsOf<QTabBar>(window))
            m_tabs.push_back({bar, bar->currentIndex()});
        // Scroll bars too: a list scrolls itself to a row it is given.
        for (QAbstractSlider *slider : controlsOf<QAbstractSlider>(window))
            m_sliders.push_back({slider, slider->value()});
    }

    // Each put back only where it differs, through the controls' own setters,
    // so that their handlers see the change undone as they saw it made.
    void restore() const
    {
        for (const View &view : m_views) {
            QItemSelectionModel *selection = view.view ? view.view->selectionModel() : nullptr;
            if (!selection)
                continue;
            if (selection->currentIndex() != view.current)
                selection->setCurrentIndex(view.current, QItemSelectionModel::NoUpdate);
            if (selection->selection() != view.selection)
                selection->select(view.selection, QItemSelectionModel::ClearAndSelect);
        }
        for (const Tab &tab : m_tabs) {
            if (tab.bar && tab.bar->currentIndex() != tab.index)
                tab.bar->setCurrentIndex(tab.index);
        }
        for (const Edit &edit : m_edits) {
            if (!edit.edit)
                continue;
            if (edit.edit->text() != edit.text)
                edit.edit->setText(edit.text);
            if (edit.edit->cursorPosition() == edit.cursor && edit.edit->selectionStart() == edit.selectionStart
                && edit.edit->selectionLength() == edit.selectionLength)
                continue;
            if (edit.selectionStart < 0)
                edit.edit->setCursorPosition(edit.cursor);
            else if (edit.cursor == edit.selectionStart) // selected backwards
                edit.edit->setSelection(edit.selectionStart + edit.selectionLength, -edit.selectionLength);
            else
                edit.edit->setSelection(edit.selectionStart, edit.selectionLength);
        }
        for (const Slider &slider : m_sliders) {
            if (slider.slider && slider.slider->value() != slider.value)
                slider.slider->setValue(slider.value);
        }
    }

private:
    struct Edit
    {
        QPointer<QLineEdit> edit;
        QString text;
        int cursor;
        int selectionStart;
        int selectionLength;
    };
    struct View
    {
        QPointer<QAbstractItemView> view;
        QPersistentModelIndex current;
        QItemSelection selection;
    };
    struct Tab
    {
        QPointer<QTabBar> bar;
        int index;
    };
    struct Slider
    {
        QPointer<QAbstractSlider> slider;
        int value;
    };

    std::vector<Edit> m_edits;
    std::vector<View> m_views;
    std::vector<Tab> m_tabs;
    std::vector<Slider> m_sliders;
};

// Marks the window's enabled controls disabled until destroyed. Only the
// attribute is set: Qt would otherwise repaint them, move the focus and tell
// screen readers of every control's change, all to be undone at once.
class MarkedDisabled
{
public:
    explicit MarkedDisabled(QWidget *window)
    {
        QList<QWidget *> widgets = controlsOf<QWidget>(window);
        widgets.prepend(window);
        for (QWidget *widget : std::as_const(widgets)) {
            if (widget->isEnabled()) {
                widget->setAttribute(Qt::WA_Disabled, true);
                m_marked.push_back(widget);
            }
        }
    }
    ~MarkedDisabled()
    {
        for (const QPointer<QWidget> &widget : m_marked) {
            if (widget)
                widget->setAttribute(Qt::WA_Disabled, false);
        }
    }
    MarkedDisabled(const MarkedDisabled &) = delete;
    MarkedDisabled &operator=(const MarkedDisabled &) = delete;

private:
    std::vector<QPointer<QWidget>> m_marked;
};

// Qt's AT-SPI bridge is a D-Bus virtual object living on the GUI thread; the
// D-Bus thread hands it each incoming call as a meta-call event. Known by its
// base class, so any other D-Bus object that acts on widgets counts as well.
bool isCallFromOutside(const QObject *receiver, const QEvent *event)
{
    return event->type() == QEvent::MetaCall && receiver->inherits("QDBusVirtualObject");
}

} // namespace

AssistiveInputGuard::AssistiveInputGuard(QWidget *window)
    : QObject(window)
    , m_window(window)
{}

AssistiveInputGuard::~AssistiveInputGuard()
{
    setHeld(false);
}

void AssistiveInputGuard::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (held)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    // Queued: a call from outside may be what releases the window, and its
    // controls are marked until that call is over.
    QMetaObject::invokeMethod(this, &AssistiveInputGuard::announce, Qt::QueuedConnection);
}

// Screen readers are told of the window's change; the bridge reads the state
// it reports as it passes the news on.
void AssistiveInputGuard::announce()
{
    if (!QAccessible::isActive())
        return;
    const std::optional<MarkedDisabled> marked = m_held ? std::make_optional<MarkedDisabled>(m_window) : std::nullopt;
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(m_window, changed);
    QAccessible::updateAccessibility(&event);
}

bool AssistiveInputGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!isCallFromOutside(watched, event))
        return false;
    const ControlState before(m_window);
    {
        const MarkedDisabled marked(m_window);
        // Delivered here rather than after the filter returns, so that the
        // undo comes in the same event and nothing runs between the two.
        watched->event(event);
        // A call that released the window (the other window's button, say) was
        // not input to this one; what changed since came from the program.
        if (m_held)
            before.restore();
    }
    return true;
}

// SPDX-License-Identifier: MIT
#include "PushButtonKeys.h"

#include <QKeyEvent>
#include <QPushButton>

namespace orvane {

namespace {

// Sees the buttons' events before they do; returning false hands an event on, returning true ends
// it here.
class ReturnPresses : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries KeypadModifier, which is masked out; with Shift, Ctrl or Alt
        // held the key is left alone.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // The cast holds because pressButtonsWithReturn installs this filter on push buttons only.
        auto *button = static_cast<QPushButton *>(watched);
        // A button Qt presses with Return itself is left to Qt.
        if (button->autoDefault() || button->isDefault() || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void pressButtonsWithReturn(QWidget *window)
{
    // Owned by the window. Buttons must exist by now: one added later gets no filter.
    auto *presses = new ReturnPresses(window);
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->window() == window)
            button->installEventFilter(presses);
    }
}

} // namespace orvane

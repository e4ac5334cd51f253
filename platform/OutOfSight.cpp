// SPDX-License-Identifier: MIT
#include "OutOfSight.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace orvane {

namespace {

// Compares each control's rectangle with the window's own, once at construction and again on every
// resize of the window, and shows or hides the control to match.
class OutOfSight : public QObject
{
public:
    OutOfSight(QWidget *window, const QList<QWidget *> &controls)
        : QObject(window)
        , m_window(window)
    {
        for (QWidget *control : controls)
            m_controls.append(control);
        window->installEventFilter(this);
        update();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            update();
        return false;
    }

private:
    void update()
    {
        for (QWidget *control : std::as_const(m_controls)) {
            // A control deleted before the window has left a null pointer here.
            if (!control)
                continue;
            // Hiding keeps a control's geometry, so it can be tested again later: in a window 300
            // high, one at y 300 is hidden, one at 299 shown.
            const QRect place(control->mapTo(m_window, QPoint()), control->size());
            control->setVisible(m_window->rect().intersects(place));
        }
    }

    QWidget *m_window;
    QList<QPointer<QWidget>> m_controls;
};

} // namespace

void hideWhileOutOfSight(QWidget *window, const QList<QWidget *> &controls)
{
    new OutOfSight(window, controls);
}

} // namespace orvane

// SPDX-License-Identifier: MIT
#include "WholeControls.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QList>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QWidget>

namespace orvane {

namespace {

bool isControl(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QAbstractScrollArea *>(widget)
           || qobject_cast<const QTabBar *>(widget);
}

// Inside a scroll area's viewport, a child that lies beyond it is scrolled
// away, not cut off.
bool scrolledContent(const QWidget *widget, const QWidget *window)
{
    for (const QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
            return true;
    }
    return false;
}

// A page not showing has no size of its own yet: it gets the one showing.
QRect placeOf(const QWidget *widget)
{
    if (auto *stack = qobject_cast<const QStackedWidget *>(widget->parentWidget()); stack && stack->currentWidget())
        return QRect(QPoint(), stack->currentWidget()->size());
    return widget->rect();
}

bool cutOff(const QWidget *control, const QWidget *window)
{
    QRect shown = control->rect();
    const QWidget *child = control;
    for (const QWidget *parent = control->parentWidget(); parent && parent != window; parent = parent->parentWidget()) {
        shown = QRect(child->mapToParent(shown.topLeft()), shown.size()).intersected(placeOf(parent));
        child = parent;
    }
    return shown.size() != control->size();
}

// Shown, or on a page that shows when its tab is chosen.
bool inSightOfItsPage(const QWidget *widget, const QWidget *window)
{
    const QWidget *page = widget;
    while (page && page != window && !qobject_cast<const QStackedWidget *>(page->parentWidget()))
        page = page->parentWidget();
    if (!page || page == window)
        return widget->isVisibleTo(window);
    return widget->isVisibleTo(page) && page->parentWidget()->isVisibleTo(window);
}

bool tooLowForItsFrame(const QWidget *control)
{
    const auto *edit = qobject_cast<const QLineEdit *>(control);
    return edit && edit->hasFrame() && edit->minimumSizeHint().height() > edit->height();
}

class FitOnFirstShow : public QObject
{
public:
    explicit FitOnFirstShow(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // By the window's own show event its controls have their places and
        // sizes, and nothing is on the screen yet.
        if (watched == m_window && event->type() == QEvent::Show) {
            m_window->removeEventFilter(this);
            if (!controlsNotDrawnWhole(m_window).isEmpty())
                useFusion();
            deleteLater();
        }
        return false;
    }

private:
    // A widget's style reaches none of its children: each control of the
    // window gets it, the window's menus and dialogs (windows of their own) not.
    void useFusion()
    {
        static QStyle *const fusion = [] {
            QStyle *style = QStyleFactory::create(QStringLiteral("Fusion"));
            if (style)
                style->setParent(qApp);
            return style;
        }();
        if (!fusion)
            return;
        m_window->setStyle(fusion);
        for (QWidget *widget : m_window->findChildren<QWidget *>()) {
            if (widget->window() != m_window)
                continue;
            widget->setStyle(fusion);
            // Adwaita leaves the text margins it gave a line edit behind; the
            // windows give their edit boxes none.
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                edit->setTextMargins(QMargins());
        }
    }

    QWidget *m_window;
};

} // namespace

QList<QWidget *> controlsNotDrawnWhole(QWidget *window)
{
    QList<QWidget *> faulty;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!isControl(widget) || !inSightOfItsPage(widget, window) || scrolledContent(widget, window))
            continue;
        if (cutOff(widget, window) || tooLowForItsFrame(widget))
            faulty.append(widget);
    }
    return faulty;
}

void keepControlsWhole(QWidget *window)
{
    new FitOnFirstShow(window);
}

} // namespace orvane

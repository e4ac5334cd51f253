// SPDX-License-Identifier: MIT
#include "ScrollBox.h"

#include <QEvent>
#include <QMouseEvent>
#include <QScrollBar>

// Sizes the content widget by hand: updateExtent() makes it cover the viewport and reach its
// children's far edges, and the scroll bars follow from that size. followChildren() puts the event
// filter on the content and its children, so it needs the content set first. From then on a
// child's move or resize leads back to updateExtent(), as does a resize of the box, and the same
// filter turns a press and release on the content into clicked().
ScrollBox::ScrollBox(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(false);
}

void ScrollBox::followChildren()
{
    QWidget *content = widget();
    if (!content)
        return;
    content->installEventFilter(this);
    const auto children = content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        child->installEventFilter(this);
    // Without filling, the window colour given by setAreaPalette() would not be painted.
    content->setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
    updateExtent();
}

QPoint ScrollBox::scrollOffset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// The viewport shows where the content does not reach.
void ScrollBox::setAreaPalette(const QPalette &palette)
{
    for (QWidget *target : {viewport(), widget()}) {
        if (!target)
            continue;
        target->setPalette(palette);
        target->setBackgroundRole(QPalette::Window);
    }
}

void ScrollBox::setColor(const QColor &color)
{
    QPalette palette;
    // The one role set here; the others still come from the surroundings, as they all do with the
    // empty palette of useDesktopColor().
    palette.setColor(QPalette::Window, color);
    setAreaPalette(palette);
}

void ScrollBox::useDesktopColor()
{
    setAreaPalette(QPalette());
}

QColor ScrollBox::color() const
{
    return (widget() ? widget() : viewport())->palette().color(QPalette::Window);
}

bool ScrollBox::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *content = widget();
    if (watched == content) {
        // A click is a press and a release on the empty area itself.
        if (event->type() == QEvent::MouseButtonPress) {
            // Another button pressed meanwhile clears the flag, so the left release after it is no
            // click.
            m_pressedOnEmptyArea = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const bool click = m_pressedOnEmptyArea && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                               && content->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
            m_pressedOnEmptyArea = false;
            if (click)
                Q_EMIT clicked();
        } else if (event->type() == QEvent::ChildAdded) {
            // The extent waits for the new child's own Move or Resize.
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
        }
    } else if (content && watched->parent() == content
               && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        updateExtent();
    }
    return QScrollArea::eventFilter(watched, event);
}

void ScrollBox::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    updateExtent();
}

void ScrollBox::updateExtent()
{
    QWidget *content = widget();
    if (!content)
        return;
    // Starting from the viewport keeps the empty area clickable up to its edges even with few
    // children.
    int right = viewport()->width();
    int bottom = viewport()->height();
    const auto children = content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *child : children) {
        // QRect::right() is the last column inside: a child at x = 40, 100 wide, gives 139, so the
        // content must be 140 wide.
        right = qMax(right, child->geometry().right() + 1);
        bottom = qMax(bottom, child->geometry().bottom() + 1);
    }
    if (content->size() != QSize(right, bottom))
        content->resize(right, bottom);
}

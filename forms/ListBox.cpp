// SPDX-License-Identifier: MIT
#include "ListBox.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>

QRect ListBox::visualRect(const QModelIndex &index) const
{
    // Qt tells screen readers that an entry is showing wherever its place lies
    // inside the list's rectangle, even while the list itself is hidden (on a
    // page of a tab widget that is not the current one). An entry with no
    // place is not showing. Qt paints and scrolls only a visible list, so
    // nothing of the program misses the place meanwhile; it is kept for those
    // who ask without a screen reader running.
    if (!isVisible() && QAccessible::isActive())
        return {};
    return QListWidget::visualRect(index);
}

// The right button's menu still comes: Qt asks for it apart from the press.
void ListBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    noteLeftPress();
    QListWidget::mousePressEvent(event);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    noteLeftPress();
    QListWidget::mouseDoubleClickEvent(event);
}

void ListBox::noteLeftPress()
{
    m_leftPressed = true;
    m_rowAtPress = currentRow();
}

void ListBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
    if (!m_leftPressed)
        return;
    m_leftPressed = false;
    if (currentRow() == m_rowAtPress)
        Q_EMIT clickedWithoutChange();
}

void ListBox::keyPressEvent(QKeyEvent *event)
{
    const bool page = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (page && isWrapping() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        movePage(event->key() == Qt::Key_PageDown ? 1 : -1);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// Qt pages within the column of the current entry.
void ListBox::movePage(int pages)
{
    if (count() == 0)
        return;
    const QSize cell = gridSize().isValid() ? gridSize() : sizeHintForIndex(model()->index(0, 0));
    const QSize view = viewport()->size();
    const int columns = qMax(1, view.width() / qMax(1, cell.width()));
    const int rows = qMax(1, view.height() / qMax(1, cell.height()));
    const int row = qBound(0, qMax(0, currentRow()) + pages * columns * rows, count() - 1);
    if (row != currentRow())
        setCurrentRow(row);
}

void ListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Qt's list tells screen readers that the new entry has the focus even
    // when the program chose it and the keyboard is elsewhere (on the button
    // that moves to the next font). Here only the entry changes.
    if (hasFocus())
        QListWidget::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

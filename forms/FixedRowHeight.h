// SPDX-License-Identifier: MIT
#pragma once

#include <QStyledItemDelegate>

// Rows of one height whatever the face draws, as the original list box's
// fixed item height.
class FixedRowHeight : public QStyledItemDelegate
{
public:
    FixedRowHeight(int height, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_height(height)
    {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

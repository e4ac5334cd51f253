// SPDX-License-Identifier: MIT
#pragma once

#include <QListWidget>

// A list as the platform the program comes from has them. Only the left
// button chooses an entry (Qt's lists choose with any button), and a left
// click that leaves the chosen entry as it was is still reported. Page Up
// and Page Down in a list of several columns move by as many entries as it
// shows at once. Screen readers hear that an entry became the current one
// only while the list has the keyboard focus, and the entries of a list that
// is not showing are not showing either.
class ListBox : public QListWidget
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;

    QRect visualRect(const QModelIndex &index) const override;

Q_SIGNALS:
    // A left click on the list after which the same entry is chosen as
    // before it; a click that chooses another is reported as a change of
    // the current row.
    void clickedWithoutChange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void noteLeftPress();
    void movePage(int pages);

    bool m_leftPressed = false;
    int m_rowAtPress = -1;
};

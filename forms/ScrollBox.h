// SPDX-License-Identifier: MIT
#pragma once

#include <QScrollArea>

// A scroll area whose scroll range follows the right and bottom edges of the
// children placed on it, wherever they are dragged, and that reports clicks
// on its empty area.
class ScrollBox : public QScrollArea
{
    Q_OBJECT
public:
    explicit ScrollBox(QWidget *parent = nullptr);

    // Call once the layout has put the content widget in place.
    void followChildren();

    // How far the content is scrolled: children's places, as the program
    // gives them, count from the corner of the visible area.
    QPoint scrollOffset() const;

    void setColor(const QColor &color);
    // The desktop's window colour, now and after the desktop changes its scheme.
    void useDesktopColor();
    QColor color() const;

Q_SIGNALS:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateExtent();
    void setAreaPalette(const QPalette &palette);

    bool m_pressedOnEmptyArea = false;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>

class QVariantAnimation;
class QWidget;

// Opens a popup menu with an animation from bottom to top: the menu is
// uncovered from its bottom edge upwards, as the platform's menus roll out.
// Owned by the menu; every showing runs it again.
class MenuRoll : public QObject
{
public:
    explicit MenuRoll(QWidget *menu);

    static constexpr int durationMs = 150;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void uncover(int visibleHeight);

    QWidget *m_menu;
    QVariantAnimation *m_animation;
};

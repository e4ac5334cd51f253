// SPDX-License-Identifier: MIT
#include "MenuRoll.h"

#include <QEvent>
#include <QRegion>
#include <QVariantAnimation>
#include <QWidget>

// Rides on the menu's own Show and Hide events: Show runs the animation from 0 to the menu's
// height, its values go to uncover() as masks, and the end of the run or a Hide takes the mask
// away.
MenuRoll::MenuRoll(QWidget *menu)
    : QObject(menu)
    , m_menu(menu)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setDuration(durationMs);
    m_animation->setStartValue(0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { uncover(value.toInt()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { m_menu->clearMask(); });
    menu->installEventFilter(this);
}

bool MenuRoll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_menu) {
        if (event->type() == QEvent::Show) {
            m_animation->stop();
            m_animation->setEndValue(m_menu->height());
            // Covered before its first frame is drawn.
            uncover(1);
            m_animation->start();
        } else if (event->type() == QEvent::Hide) {
            m_animation->stop();
            m_menu->clearMask();
        }
    }
    return QObject::eventFilter(watched, event);
}

void MenuRoll::uncover(int visibleHeight)
{
    const int height = m_menu->height();
    // With a height of 200, a value of 50 leaves the strip from y = 150 down. One row stays at the
    // least, since an empty region means no mask and would show the whole menu.
    const int shown = qBound(1, visibleHeight, height);
    m_menu->setMask(QRegion(0, height - shown, m_menu->width(), shown));
}

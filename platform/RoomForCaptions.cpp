// SPDX-License-Identifier: MIT
#include "RoomForCaptions.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace orvane {

namespace {

// From the label's left edge to the nearest control to its right on the same
// line, or to the edge of its parent.
int roomBeside(const QLabel *label)
{
    const QWidget *parent = label->parentWidget();
    int right = parent->width();
    for (const QObject *child : parent->children()) {
        const auto *widget = qobject_cast<const QWidget *>(child);
        if (!widget || widget == label || widget->isWindow())
            continue;
        const QRect place = widget->geometry();
        const bool sameLine = place.top() < label->y() + label->height() && place.bottom() >= label->y();
        if (sameLine && place.left() > label->x())
            right = std::min(right, place.left());
    }
    return right - label->x();
}

bool captionsFit(const QWidget *window)
{
    const QFont font = window->font();
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->window() != window || label->font() != font || label->text().isEmpty())
            continue;
        if (label->fontMetrics().size(Qt::TextShowMnemonic, label->text()).width() > roomBeside(label))
            return false;
    }
    for (const QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->window() != window || button->font() != font || button->text().isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        const int margins = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        if (button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() + margins > button->width())
            return false;
    }
    return true;
}

} // namespace

void makeRoomForCaptions(QWidget *window)
{
    QFont font = window->font();
    int pixels = QFontInfo(font).pixelSize();
    // Smaller than this, the captions would be no easier to read than cut off.
    const int smallest = pixels * 3 / 4;
    while (!captionsFit(window) && pixels > smallest) {
        font.setPixelSize(--pixels);
        window->setFont(font);
    }
}

} // namespace orvane

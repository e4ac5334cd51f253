// SPDX-License-Identifier: MIT
#pragma once

#include <QList>

class QWidget;

namespace orvane {

// Controls placed where the window's size leaves them wholly out of sight
// (the About window's author panel below its collapsed height) are hidden
// while they are, so that screen readers do not report them showing there and
// the keyboard does not move into them; each comes back as soon as the window
// grows to show any of it.
void hideWhileOutOfSight(QWidget *window, const QList<QWidget *> &controls);

} // namespace orvane

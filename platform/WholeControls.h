// SPDX-License-Identifier: MIT
#pragma once

#include <QList>

class QWidget;

namespace orvane {

// The windows place every control at a fixed size. Some styles (Adwaita among
// them) need more room than that: they leave a line edit too low for its frame
// without one, or make the tabs so tall that a page cuts off its lowest
// buttons. A window whose controls the desktop's style cannot draw whole
// within their places is drawn in Fusion instead, decided when it is first
// shown; Qt's own dialogs keep the desktop's style.
void keepControlsWhole(QWidget *window);

// The controls of the window (in their parents' places) that the window's
// style cannot draw whole: cut off by their parents or too low for their
// frame. A page of a tab widget counts only while it is the one showing.
QList<QWidget *> controlsNotDrawnWhole(QWidget *window);

} // namespace orvane

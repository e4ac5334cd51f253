// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace orvane {

// Qt presses a focused push button with Space only; Return and Enter press
// just a dialog's default button. Users of the keyboard also press the
// focused button with Return or the keypad's Enter: this gives every push
// button of the window that. Qt's dialogs, with their default buttons, are
// windows of their own and keep their ways.
void pressButtonsWithReturn(QWidget *window);

} // namespace orvane

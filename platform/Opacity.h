// SPDX-License-Identifier: MIT
#pragma once

#include "OpacitySteps.h"

class QWidget;

namespace orvane {

// Shows the byte on the window at once. The value is also kept in the dynamic
// property "orvaneOpacity", which is what tests read on platforms without opacity.
void applyWindowOpacity(QWidget *window, quint8 value);

} // namespace orvane

// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>

class QWidget;

namespace orvane {

// On native Wayland Qt draws every window's title bar itself, and its title
// bar has minimise, maximise and close whatever the window's flags say (Qt
// 6.4's "bradient" asks neither the flags nor the size limits). A window that
// must offer none of them, as the About window whose "Ok" is the only way
// out, does without Qt's title bar there and draws its own: its caption in a
// strip as high as Qt's, with Qt's borders, no buttons, and moved by dragging
// the strip. The window's controls move inside that frame; the window's size
// is left to the caller, who grows it by the margins returned. Elsewhere, and
// on platforms where the window manager honours the flags, nothing changes
// and no margins are returned. Call it once, with the controls in place and
// the window's flags set.
QMargins drawOwnTitleBarOnWayland(QWidget *window);

} // namespace orvane

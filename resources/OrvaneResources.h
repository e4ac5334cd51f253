// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QPixmap>

namespace orvane {

// The pictures are compiled into this static library. Call initResources()
// before opening ":/..." paths directly; the getters below do it themselves.
void initResources();

// The application icon in every embedded size (16 to 128 pixels).
QIcon applicationIcon();

// The About window's pictures, for a screen of the given device pixel ratio:
// drawn from their SVGs at that ratio, so that they are as sharp on a HiDPI
// screen as on any other; at 1 the bitmaps rendered from the same SVGs.
// The 417 x 81 banner:
QPixmap bannerPicture(qreal devicePixelRatio = 1.0);
// The 97 x 129 author-panel picture:
QPixmap portraitPicture(qreal devicePixelRatio = 1.0);

} // namespace orvane

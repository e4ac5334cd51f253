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

// The About window's 417 x 81 banner.
QPixmap bannerPicture();

// The About window's 97 x 129 author-panel picture.
QPixmap portraitPicture();

} // namespace orvane

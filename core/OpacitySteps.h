// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

namespace orvane {

// The opacity byte (0 = invisible, 255 = opaque) is ours; the window only mirrors it.
constexpr quint8 transparentOpacity = 0;
// Behind a dialog or a message box a window is dimmed to this.
constexpr quint8 dimmedOpacity = 80;
constexpr quint8 opaqueOpacity = 255;
constexpr quint8 opacityStep = 5;

// Steps wrap round the byte on purpose: an animation started on the far side of its
// target keeps going round until it meets the target exactly.
inline quint8 opacityUp(quint8 v)
{
    return static_cast<quint8>(v + opacityStep);
}

inline quint8 opacityDown(quint8 v)
{
    return static_cast<quint8>(v - opacityStep);
}

} // namespace orvane

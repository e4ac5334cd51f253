// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>

namespace orvane {

// A font at a size given in points the way the glyph buttons count them,
// without bound either way. Sizes above 0 are points. 0 asks for the default
// height (defaultPointSize). A size below 0 turns into a positive height of
// -size x dpi / 72 pixels, and a positive height names the character cell
// (ascent plus descent), not the em: so the glyph grows again as the size
// goes further below 0.
QFont fontAtGlyphSize(QFont font, int points, double dpi, qreal defaultPointSize);

} // namespace orvane

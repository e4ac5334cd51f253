// SPDX-License-Identifier: MIT
#include "GlyphFont.h"

#include <QFontMetricsF>

#include <cmath>

namespace orvane {

QFont fontAtGlyphSize(QFont font, int points, double dpi, qreal defaultPointSize)
{
    if (points > 0) {
        font.setPointSize(points);
    } else if (points == 0) {
        font.setPointSizeF(defaultPointSize);
    } else {
        const double cell = std::round(-double(points) * dpi / 72.0);
        // The probe gives the cell height per em pixel: -12 at 96 dpi asks for a 16 pixel cell,
        // and a probe height of 125 makes that 16 / 1.25, rounded to 13.
        QFont probe = font;
        probe.setPixelSize(100);
        const double cellPerEm = QFontMetricsF(probe).height() / 100.0;
        // Qt rejects pixel sizes of 0 or less, so a tiny cell still gets 1.
        font.setPixelSize(qMax(1, int(std::lround(cell / (cellPerEm > 0 ? cellPerEm : 1.0)))));
    }
    return font;
}

} // namespace orvane

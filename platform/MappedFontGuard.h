// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

namespace orvane {

// FreeType reads the fonts Qt draws with through memory maps of their files.
// A font rewritten in place (what cp does over an existing file) is cut short
// for a moment, and touching a mapped page past its new end raises SIGBUS,
// which would end the program in the middle of drawing. With the guard, such
// a page of a font under one of the given folders reads as zeros instead:
// FreeType then finds no glyph there and draws nothing, and a second later
// those pages are mapped from the file again, whole again by then. (Glyphs
// Qt drew from the zeros stay blank in its caches until the face is chosen
// again.) Faults anywhere else go on
// to whatever handled SIGBUS before.
//
// Call it again whenever the folders change; GUI thread only.
void guardMappedFonts(const QStringList &fontDirs);

// How many times a cut-short font page was replaced so far.
int mappedFontPagesReplaced();

} // namespace orvane

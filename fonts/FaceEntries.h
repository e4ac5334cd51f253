// SPDX-License-Identifier: MIT
#pragma once

#include <fontconfig/fontconfig.h>

#include <QByteArray>

namespace orvane {

// The list entry a font belongs to, in UTF-8: the family its own name table
// gives it for programs that know only Regular, Bold, Italic and Bold Italic
// (the legacy family, nameID 1), in English where it has an English one. So a
// Light or Condensed face is an entry of its own ("Kilo Sans Light"), as it is
// in the font menus of such programs, rather than a weight that four samples
// never show. A named instance of a variable font is treated alike: its family
// and the instance's name without the slope ("Vary Light" for "Light Italic"),
// unless that is Regular or Bold. Fonts with a single family name (every font
// without a name table among them) are their family, as fontconfig gives it.
//
// Empty for a font without a family. It may point into the pattern's own text,
// so it is valid only as long as the pattern.
QByteArray faceEntryName(FcPattern *font);

// The tests (XML for a fontconfig <match target="scan">) that pick this font
// and every other one of its entry out of their families, where the entry is
// not the font's first family name already; else empty. Qt registers a font
// under its first family name, and its further names only when they come with
// a style name of their own, so a configuration Qt reads puts the entry first
// with a rule made of these.
QByteArray faceEntryScanTests(FcPattern *font, const QByteArray &entry);

} // namespace orvane

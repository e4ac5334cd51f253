// SPDX-License-Identifier: MIT
#pragma once

#include "FontCatalogue.h"

#include <QStringList>

namespace orvane {

// The entries of the installed fonts (see FaceEntries.h), each once, in the
// order fontconfig lists their first fonts: the source of the program-wide
// catalogue.
QStringList fontconfigFamilies();

// The program-wide catalogue, like the platform's own screen-font list.
FontCatalogue &screenFonts();

} // namespace orvane

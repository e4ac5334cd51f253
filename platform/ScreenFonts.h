// SPDX-License-Identifier: MIT
#pragma once

#include "FontCatalogue.h"

#include <QStringList>

namespace orvane {

// The family names fontconfig knows, each family once, under its own (first)
// name: the source of the program-wide catalogue.
QStringList fontconfigFamilies();

// The program-wide catalogue, like the platform's own screen-font list.
FontCatalogue &screenFonts();

} // namespace orvane

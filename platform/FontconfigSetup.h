#pragma once

#include <fontconfig/fontconfig.h>

namespace orvane {

// Qt asks fontconfig for a font's rendering settings with a full match
// against every installed font each time it opens a face at a new size or
// style: a linear scan that costs about 15 ms with 10,000 fonts installed,
// several times per selected font. So once Qt has read the installed fonts,
// fontconfig's current configuration becomes one with the same rules but only
// a small set of fonts that covers the scripts the machine has. Everything
// that must see every installed font asks the configuration below instead.
FcConfig *installedFontsConfig();

// Re-reads fontconfig's configuration and font folders from scratch.
void reloadInstalledFontsConfig();

// Makes Qt read the installed fonts (if it has not yet) while every font is
// visible, then switches fontconfig to the small configuration.
void prepareFontDatabase();

} // namespace orvane

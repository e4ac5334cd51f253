#pragma once

#include <fontconfig/fontconfig.h>

#include <QString>
#include <QStringList>

namespace orvane {

// Qt reads every font of fontconfig's current configuration before it draws
// any text (about 12 us a font, so over a tenth of a second with 10,000
// fonts, again after every font change), and opens each face with a full
// match against all of them (about 15 ms each with 10,000 fonts). So Qt only
// ever sees a small configuration: the machine's rules, the fonts that
// together cover every character any installed font has, the families the
// windows' layout resolves to, and the one family the user is looking at.
// Everything that must see every installed font asks the configuration below.
FcConfig *installedFontsConfig();

// Re-reads fontconfig's configuration and font folders from scratch.
void reloadInstalledFontsConfig();

// Makes the small configuration fontconfig's current one. Call it before Qt
// first reads fonts; later calls do nothing.
void prepareFontDatabase();

// After reloadInstalledFontsConfig(): brings the small configuration up to
// date with the installed fonts and makes Qt read it again.
void refreshDrawableFonts();

// Families that stay drawable from now on (what layout names resolve to).
void keepFamiliesDrawable(const QStringList &families);

// The one other family that must be drawable now; the previous one is dropped.
void showFamily(const QString &family);

} // namespace orvane

// SPDX-License-Identifier: MIT
#pragma once

#include <fontconfig/fontconfig.h>

#include <QByteArray>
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
// Everything that must see every installed font asks the configuration below
// for rules and folders, and installedFonts() for the fonts.
//
// A font folder is never read in this process once the program runs: reading
// a folder whose cache is out of date opens every font in it through a memory
// map (SIGBUS when a font is rewritten in place meanwhile; a named pipe there
// blocks for good). The program orvane-font-rescan reads changed folders in a
// process of its own and writes fontconfig's caches; this process then takes
// the fonts from those caches only. (The fonts Qt may see are linked from a
// folder of the program's own, in the session's runtime folder or beside the
// user's caches; fontconfig reading that opens only the font files linked there.)
FcConfig *installedFontsConfig();
// The installed fonts. Owned here, valid until the next reload.
FcFontSet *installedFonts();
// Every folder fonts are read from, subfolders included.
QStringList installedFontDirs();
// The configuration files the installed configuration was read from.
QStringList installedConfigFiles();

// The rescan program, its arguments, and how long it may take.
inline constexpr int fontRescanTimeLimitMs = 60000;
QString fontRescanProgram();
QStringList fontRescanArguments();

// Whether the installed fonts lack the folders whose caches were out of date
// at the start: the rescan program must read those first (FontChangeWatcher
// starts it at once).
bool installedFontsArePartial();

// Takes the installed fonts from the caches, with what the rescan program
// reported. Returns false, and keeps the fonts as they were, when the report
// is unreadable or a folder changed again since the rescan.
bool takeRescannedFonts(const QByteArray &report);

// Runs the rescan program and waits for it (tests and start-up only: the
// window uses FontChangeWatcher, which does not wait). Returns false and keeps
// the fonts as they were when it fails or takes too long.
bool reloadInstalledFontsConfig();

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

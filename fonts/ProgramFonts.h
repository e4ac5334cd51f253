// SPDX-License-Identifier: MIT
#pragma once

#include "DrawableFonts.h"
#include "InstalledFonts.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvane {

// The fonts the program sees, owned by one object: the installed fonts
// (everything fontconfig's configuration names, for the list and for
// matching), and the drawable fonts (the few Qt may see, in a kept folder of
// links) built from them. See docs/fonts.md for the flows through it.
//
// main() makes it before any window; the windows reach it through the calls
// below. Where a program (a test, a benchmark) made none, the first call
// makes one that lives until the program ends.
class ProgramFonts
{
public:
    // Reads the installed fonts from fontconfig's valid caches: never a font
    // folder, never the rescan program (FontChangeWatcher starts that).
    ProgramFonts();
    ~ProgramFonts();
    ProgramFonts(const ProgramFonts &) = delete;
    ProgramFonts &operator=(const ProgramFonts &) = delete;

    static ProgramFonts &instance();

    const InstalledFonts &installed() const { return m_installed; }
    DrawableFonts &drawable() { return m_drawable; }

    // Takes the installed fonts from the caches, with what the rescan program
    // reported, and forgets what was built from the old ones. Returns false,
    // and keeps the fonts as they were, when the report is unreadable or a
    // folder changed again since the rescan.
    bool takeRescannedFonts(const QByteArray &report);

private:
    InstalledFonts m_installed;
    DrawableFonts m_drawable;
};

// The calls the rest of the program makes, on ProgramFonts::instance().
// None of the getters starts a process or waits.

FcConfig *installedFontsConfig();
// The installed fonts. Owned by the installed fonts, valid until the next
// takeRescannedFonts().
FcFontSet *installedFonts();
// Every folder fonts are read from, subfolders included.
QStringList installedFontDirs();
// The configuration files the installed configuration was read from.
QStringList installedConfigFiles();
// Whether the installed fonts lack the folders whose caches were out of date
// at the start: the rescan program must read those first (FontChangeWatcher
// starts it at once).
bool installedFontsArePartial();

// The rescan program, its arguments, and how long it may take.
inline constexpr int fontRescanTimeLimitMs = 60000;
QString fontRescanProgram();
QStringList fontRescanArguments();

bool takeRescannedFonts(const QByteArray &report);

// Runs the rescan program and waits for it (tests and benchmarks only: the
// program uses FontChangeWatcher, which does not wait). Returns false and
// keeps the fonts as they were when it fails or takes too long.
bool reloadInstalledFontsConfig();

// DrawableFonts::prepare(), refresh(), keep() and show().
void prepareFontDatabase();
void refreshDrawableFonts();
void keepFamiliesDrawable(const QStringList &families);
void showFamily(const QString &family);
// Makes Qt drop every face it opened and open them again.
void reopenFontFaces();
// DrawableFonts::openFile() and openedFamilies(): font files opened for this
// run, not installed.
QStringList openFontFile(const QString &path, QString *why);
QStringList openedFontFamilies();

} // namespace orvane

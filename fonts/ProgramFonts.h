// SPDX-License-Identifier: MIT
#pragma once

#include "DrawableFonts.h"
#include "FontCatalogue.h"
#include "InstalledFonts.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace orvane {

class FontChangeWatcher;

// The fonts the program sees, owned by one object: the installed fonts
// (everything fontconfig's configuration names, for the list and for
// matching), the drawable fonts (the few Qt may see, in a kept folder of
// links) built from them, the catalogue the list shows, the family each
// requested name resolved to, the watch on fontconfig's files and font
// folders with the rescan it starts, and the recovery from a font cut short
// while drawn. See docs/fonts.md for the flows through it.
//
// There is one per process, as there is one fontconfig current configuration
// and one Qt font database: startProgramFonts() makes it, in main() before
// any window, and in the tests' main() the same way. Nothing makes one on
// demand, and asking for it before it is made is a fault.
class ProgramFonts : public QObject
{
    Q_OBJECT
public:
    ~ProgramFonts() override;

    static ProgramFonts &instance();

    const InstalledFonts &installed() const { return m_installed; }
    DrawableFonts &drawable() { return m_drawable; }
    // The list's entries: the installed fonts' and the opened files'.
    FontCatalogue &catalogue() { return m_catalogue; }
    // Each family name asked for, and the installed family that draws it.
    QHash<QString, QString> &resolvedFamilies() { return m_resolvedFamilies; }
    // The watch on fontconfig's configuration and font folders. Made with
    // the fonts: started while some cache was out of date, its first rescan
    // is under way from the start.
    FontChangeWatcher &watcher() { return *m_watcher; }

    // Takes the installed fonts from the caches, with what the rescan program
    // reported, and forgets what was built from the old ones. Returns false,
    // and keeps the fonts as they were, when the report is unreadable or a
    // folder changed again since the rescan.
    bool takeRescannedFonts(const QByteArray &report);

Q_SIGNALS:
    // The fonts the program sees changed: the installed fonts were taken
    // from a rescan, or an opened file written again names other families.
    // (A file drawn anew under the same names is told by
    // QGuiApplication::fontDatabaseChanged, which the samples follow.)
    void changed();

private:
    // Reads the installed fonts from fontconfig's valid caches: never a font
    // folder, never the rescan program (FontChangeWatcher starts that).
    ProgramFonts();
    friend std::unique_ptr<ProgramFonts> startProgramFonts();

    // A face read past the end of its file, cut short since Qt opened it, is
    // opened again from the file as it is by then; text measured or drawn
    // from the zeros is measured and drawn again.
    void reopenCutShortFonts();

    InstalledFonts m_installed;
    DrawableFonts m_drawable;
    FontCatalogue m_catalogue;
    QHash<QString, QString> m_resolvedFamilies;
    // Last, so that it goes first: its rescan's end reaches into the rest.
    std::unique_ptr<FontChangeWatcher> m_watcher;
};

// Makes the program's fonts, once, after the application object: fontconfig's
// current configuration becomes the installed one, its files and folders are
// watched (the rescan starts at once where some cache was out of date), and
// the guard for fonts cut short while drawn is installed with its recovery.
// main() and the tests start the fonts through this, and keep what it
// returns for as long as they run.
std::unique_ptr<ProgramFonts> startProgramFonts();

// The calls the rest of the program makes, on ProgramFonts::instance().
// None of the getters starts a process, waits, or changes anything.

FcConfig *installedFontsConfig();
// The installed fonts. Owned by the installed fonts, valid until the next
// takeRescannedFonts().
FcFontSet *installedFonts();
// Every folder fonts are read from, subfolders included.
QStringList installedFontDirs();
// The configuration files the installed configuration was read from.
QStringList installedConfigFiles();
// Whether the installed fonts lack the folders whose caches were out of date
// at the start: the rescan program must read those first (the watcher starts
// it at once).
bool installedFontsArePartial();

// The rescan program, its arguments, and how long it may take.
inline constexpr int fontRescanTimeLimitMs = 60000;
QString fontRescanProgram();
QStringList fontRescanArguments();

bool takeRescannedFonts(const QByteArray &report);

// Runs the rescan program and waits for it (tests and benchmarks only: the
// program's watcher does not wait). Returns false and keeps the fonts as
// they were when it fails or takes too long.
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

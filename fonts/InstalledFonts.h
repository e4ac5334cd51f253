// SPDX-License-Identifier: MIT
#pragma once

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QStringList>

namespace orvane {

// Every installed font, as fontconfig's configuration names them: its rules
// and folders, and the fonts, either fontconfig's own set (when every folder
// had a valid cache at the start) or one taken from the caches plus what the
// rescan program reported (see FontRescanReport.h).
//
// A font folder is never read in this process: reading a folder whose cache
// is out of date opens every font in it through a memory map (SIGBUS when a
// font is rewritten in place meanwhile; a link to a named pipe there blocks
// for good). Such a folder waits for the rescan program, and none of these
// calls starts it or waits for it.
class InstalledFonts
{
public:
    // The configuration and the fonts of every valid cache.
    InstalledFonts();
    ~InstalledFonts();
    InstalledFonts(const InstalledFonts &) = delete;
    InstalledFonts &operator=(const InstalledFonts &) = delete;

    FcConfig *config() const { return m_config; }
    // Owned here, valid until the next takeReport().
    FcFontSet *fonts() const;
    // Every folder fonts are read from, subfolders included.
    QStringList dirs() const { return m_dirs; }
    // The configuration files the rules were read from.
    QStringList configFiles() const;
    // Whether some folder's cache was out of date at the start, so that its
    // fonts are missing until the rescan program has read it.
    bool isPartial() const { return m_partial; }
    // Whether the set is fontconfig's own (loaded from valid caches at the
    // start) rather than one put together here.
    bool isFontconfigsOwn() const { return m_config && !m_fromCaches; }

    // Takes the fonts from the caches, with what the rescan program reported.
    // Returns false, and keeps the fonts as they were, when the report is
    // unreadable or a folder changed again since the rescan.
    bool takeReport(const QByteArray &report);

private:
    void replace(FcConfig *config, FcFontSet *fromCaches, const QStringList &dirs);

    FcConfig *m_config = nullptr;
    FcFontSet *m_fromCaches = nullptr;
    QStringList m_dirs;
    bool m_partial = false;
};

} // namespace orvane

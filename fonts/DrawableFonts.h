// SPDX-License-Identifier: MIT
#pragma once

#include "KeptFolder.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QFileSystemWatcher;
class QTimer;

namespace orvane {

class InstalledFonts;

// Which font files Qt may see, and Qt's reload.
//
// Qt reads every font of fontconfig's current configuration before it draws
// any text (about 12 us a font, so over a tenth of a second with 10,000
// fonts, again after every font change), and opens each face with a full
// match against all of them (about 15 ms each with 10,000 fonts). So Qt only
// ever sees a small configuration, made current here: the machine's rules,
// the fonts that together cover every character any installed font has, the
// families the windows' layout resolves to (kept), and the one family the
// user is looking at (shown). Its one font folder is the kept folder, which
// holds a link to each file; fontconfig reading that opens only the font
// files linked there.
class DrawableFonts
{
public:
    explicit DrawableFonts(const InstalledFonts &installed);
    ~DrawableFonts();
    DrawableFonts(const DrawableFonts &) = delete;
    DrawableFonts &operator=(const DrawableFonts &) = delete;

    // Makes the small configuration fontconfig's current one. Call it before
    // Qt first reads fonts; later calls do nothing.
    void prepare();
    // After the installed fonts changed: brings the small configuration up to
    // date with them and makes Qt read it again where it changed.
    void refresh();
    // The installed fonts are about to be replaced: nothing here may point
    // into them any more.
    void forgetInstalled();
    // Families that stay drawable from now on (what layout names resolve to).
    void keep(const QStringList &families);
    // The one other family that must be drawable now; the previous one is
    // dropped. The same family again is read again where its files changed.
    void show(const QString &family);
    // Makes Qt drop every face it opened and open them again.
    void reopenFaces();
    // Opens a font file for this run, not installing it: a copy of it is
    // drawable from now on, taken again whenever the file is written again.
    // Returns its families, or none and why not.
    QStringList openFile(const QString &path, QString *why);
    // The families of the files opened, in the order they were opened.
    QStringList openedFamilies() const;
    // Called when an opened file written again names other families.
    void setOpenedFamiliesChanged(std::function<void()> changed) { m_openedFamiliesChanged = std::move(changed); }

    QString keptFolderPath() const { return m_home.path(); }

    // The name Qt knows a family by: Qt reads "Name [Maker]" as the family
    // "Name" of the foundry "Maker", so square brackets become full-width
    // ones, which it takes as part of the name.
    static QString drawableFamilyName(const QString &family);
    // The installed family a drawable name stands for.
    static QString installedFamilyName(const QString &family);

private:
    enum class Linking { ShownOnly, Add, Prune };

    bool openHome();
    FcConfig *createRulesConfig();
    bool useRulesConfig();
    void findCoveringFonts(FcConfig *from);
    bool indexInstalledFonts(bool checkCoverage);
    QList<FcPattern *> facesOf(const QByteArray &name) const;
    QList<QByteArray> standInsFor(const QByteArray &family);
    void reloadQtFontDatabase();
    void removeStaleCaches();
    bool linkDrawableFiles(const QList<QByteArray> &files, bool prune);
    bool fillDrawableFonts(Linking linking);
    QByteArray drawnFileFor(const QByteArray &file);
    void watchCopiedFiles(const QList<QByteArray> &linkedFiles);
    void redrawChangedFiles();
    bool retakeChangedOpenedFiles(bool *familiesChanged);
    QByteArray rulesKey() const;
    QMap<QByteArray, QByteArray> drawnFromInstalled() const;
    bool coverDrawnFiles();

    const InstalledFonts &m_installed;
    // fontconfig's current configuration: the machine's rules, and as its
    // only folder one of ours that holds the fonts Qt may see. fontconfig
    // owns it once it is current.
    FcConfig *m_config = nullptr;
    QByteArray m_rulesRead;
    // Ours: "fonts" holds a folder for each font file Qt may see (a link to
    // the file, numbered in order of preference), "cache" fontconfig's caches
    // of those folders. It stays from one run to the next.
    KeptFolder m_home;
    // The folders in "fonts", by name, and the installed file each holds a
    // link to or a copy of.
    QList<QByteArray> m_linked;
    QHash<QByteArray, QByteArray> m_linkedFile;
    // Whether the machine's rules test a font's file, and then, for each file
    // Qt is handed in the place of an installed one, that one: the drawable
    // configuration's rules show a font's rules the installed file.
    bool m_rulesTestFile = false;
    QMap<QByteArray, QByteArray> m_drawnFrom;
    // Whether folders no longer asked for were removed since the start.
    bool m_pruned = false;
    // The shown family's files, which files they were when they were last
    // looked at, and what went into fontconfig's application set for them
    // (the same files, or copies of ours; see drawnFileFor()).
    QList<QByteArray> m_shownSources;
    QByteArray m_sourceIdentity;
    QList<QByteArray> m_shownFiles;
    QByteArray m_shownIdentity;
    // The copy drawn for each file of the shown family drawn from a copy.
    QHash<QByteArray, QByteArray> m_snapshotOf;
    // The files drawn from copies, watched for changes, and the quiet spell
    // after one.
    QPointer<QFileSystemWatcher> m_changes;
    // The files opened for this run: which file each was when it was copied,
    // our copy of it, and its families. A file written again is copied again
    // once it holds a font; until then the copy before stays drawn.
    struct Opened
    {
        QByteArray file;
        QByteArray identity;
        QByteArray copy;
        QStringList families;
    };
    QList<Opened> m_opened;
    std::function<void()> m_openedFamiliesChanged;
    QPointer<QTimer> m_settle;
    // Every character some installed font has, and the fonts that cover them.
    // The patterns are the installed fonts' own, valid until they are replaced.
    FcCharSet *m_everyCharacter = nullptr;
    QList<QByteArray> m_coveringFaces;
    QSet<QByteArray> m_coveringFiles;
    QList<FcPattern *> m_covering;
    // Each installed font under its entry (see FaceEntries.h), and under
    // every further family name it carries.
    QHash<QByteArray, QList<FcPattern *>> m_byFamily;
    QHash<QByteArray, QList<FcPattern *>> m_byOtherName;
    bool m_indexed = false;
    // The installed families named with square brackets, sorted.
    QList<QByteArray> m_bracketed;
    // The scan rules that make each entry its fonts' first family name where
    // it is not, sorted.
    QList<QByteArray> m_entryRules;
    // The entries Qt draws a family named like one of its generic families
    // with, by that name; found again after a font or rules change.
    QHash<QByteArray, QList<QByteArray>> m_standIns;
    // In the order they were asked for, which the folders keep.
    QList<QByteArray> m_kept;
    QByteArray m_shown;
};

} // namespace orvane

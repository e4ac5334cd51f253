// SPDX-License-Identifier: MIT
#include "FontconfigSetup.h"

#include "FontRescanReport.h"
#include "KeptFolder.h"
#include "MappedFontGuard.h"
#include "RefreshFont.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

// The installed fonts as the program sees them: the machine's configuration
// (rules and folders), and the fonts, either fontconfig's own from the first
// load or a set taken from the caches after a change.
struct InstalledFonts
{
    FcConfig *config = nullptr;
    FcFontSet *fromCaches = nullptr;
    QStringList dirs;
    // Whether some folder's cache was out of date at the start, so that its
    // fonts are missing until the rescan program has read it.
    bool partial = false;
};

// What Qt is allowed to see, and what it is built from. The patterns are the
// installed configuration's own, valid until it is reloaded.
struct DrawableFonts
{
    // fontconfig's current configuration: the machine's rules, and as its
    // only folder one of ours that holds the fonts Qt may see.
    FcConfig *config = nullptr;
    QByteArray rulesRead;
    // Ours: "fonts" holds a folder for each font file Qt may see (a link to
    // the file, numbered in order of preference), "cache" fontconfig's caches
    // of those folders. It stays from one run to the next, locked by this
    // process while it runs.
    KeptFolder home;
    // The folders in "fonts", by name.
    QList<QByteArray> linked;
    // Whether folders no longer asked for were removed since the start.
    bool pruned = false;
    // The shown family's files, in fontconfig's application set, and which
    // files they were when added (a font replaced under the same name must be
    // read again).
    QList<QByteArray> shownFiles;
    QByteArray shownIdentity;
    // Every character some installed font has, and the fonts that cover them.
    FcCharSet *everyCharacter = nullptr;
    QList<QByteArray> coveringFaces;
    QSet<QByteArray> coveringFiles;
    QList<FcPattern *> covering;
    // Each installed font under every family name it carries.
    QHash<QByteArray, QList<FcPattern *>> byFamily;
    bool indexed = false;
    // In the order they were asked for, which the folders keep.
    QList<QByteArray> kept;
    QByteArray shown;
};

// All this file knows: the installed fonts, and the fonts Qt may draw, which
// are built from them. Made on first use, released when the program ends; the
// drawable configuration is fontconfig's current one, which fontconfig owns.
class InstalledAndDrawableFonts
{
public:
    InstalledFonts installed;
    DrawableFonts drawable;

    InstalledAndDrawableFonts() = default;
    InstalledAndDrawableFonts(const InstalledAndDrawableFonts &) = delete;
    InstalledAndDrawableFonts &operator=(const InstalledAndDrawableFonts &) = delete;
    ~InstalledAndDrawableFonts()
    {
        // The current configuration keeps the patterns it read from our
        // folder's caches; the folder stays for the next start.
        if (drawable.everyCharacter)
            FcCharSetDestroy(drawable.everyCharacter);
        if (installed.fromCaches)
            FcFontSetDestroy(installed.fromCaches);
        if (installed.config)
            FcConfigDestroy(installed.config);
    }
};

InstalledAndDrawableFonts &fontSets()
{
    static InstalledAndDrawableFonts sets;
    return sets;
}

QByteArray xmlEscaped(const QByteArray &text)
{
    QByteArray escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray faceKey(FcPattern *pattern)
{
    return QByteArray::fromStdString(rescanreport::faceKey(pattern));
}

QByteArray stringOf(FcPattern *pattern, const char *object)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(value));
}

// The files the rules were read from, with their times: rules that were not
// touched need not be parsed again after a font change.
QByteArray rulesFingerprint(FcConfig *config)
{
    QByteArray fingerprint;
    FcStrList *files = FcConfigGetConfigFiles(config);
    if (!files)
        return fingerprint;
    while (FcChar8 *file = FcStrListNext(files)) {
        struct stat info
        {
        };
        fingerprint += reinterpret_cast<const char *>(file);
        if (::stat(reinterpret_cast<const char *>(file), &info) == 0) {
            fingerprint += '\0' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
                           + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + '.'
                           + QByteArray::number(qint64(info.st_size));
        }
        fingerprint += '\n';
    }
    FcStrListDone(files);
    return fingerprint;
}

// Whether fontconfig may open the file here: a regular file, not a named pipe
// (opening one waits for a writer for good) nor a folder (which it would read
// whole).
bool isRegularFile(const QByteArray &file, struct stat *info = nullptr)
{
    struct stat own
    {
    };
    struct stat &status = info ? *info : own;
    return ::stat(file.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The name of the folder that holds the file at this place in the order of
// preference: fontconfig reads a folder's entries in the order of their
// names. It also says which file that is, as it is now, so that a font
// rewritten in place gets a new folder, read afresh. Empty for anything but
// a regular file.
QByteArray folderNameFor(qsizetype place, const QByteArray &file)
{
    struct stat info
    {
    };
    if (!isRegularFile(file, &info))
        return QByteArray();
    const QByteArray identity =
        file + '\0' + QByteArray::number(quint64(info.st_dev)) + '.' + QByteArray::number(quint64(info.st_ino)) + '.'
        + QByteArray::number(qint64(info.st_size)) + '.' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(info.st_mtim.tv_nsec));
    return QByteArray::number(place).rightJustified(5, '0') + '-'
           + QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex().left(16);
}

// Opens our folder. What an earlier run left stays where its file is as it
// was then, which its name tells, and still one of the installed fonts (that
// run may have seen other folders); the rest goes now, before fontconfig
// reads the folder.
bool openHome()
{
    DrawableFonts &drawable = fontSets().drawable;
    if (!drawable.home.open())
        return false;
    const QStringList dirList = installedFontDirs();
    const QSet<QString> installedDirs(dirList.cbegin(), dirList.cend());
    QList<KeptFolder::Entry> entries = drawable.home.entries();
    std::sort(entries.begin(), entries.end(),
              [](const KeptFolder::Entry &a, const KeptFolder::Entry &b) { return a.name < b.name; });
    for (const KeptFolder::Entry &entry : std::as_const(entries)) {
        if (!entry.file.isEmpty() && installedDirs.contains(QFileInfo(QFile::decodeName(entry.file)).path())
            && folderNameFor(entry.name.left(5).toLongLong(), entry.file) == entry.name) {
            drawable.linked.append(entry.name);
        } else {
            drawable.home.remove(entry.name);
        }
    }
    return true;
}

// The machine's rules with our folder as the only font folder: the fonts are
// ours to hand in, and no folder of the machine's is read here, where one
// whose cache is out of date would have every font in it opened. Our cache
// folder comes first, so fontconfig writes the caches of our folders there.
FcConfig *createRulesConfig()
{
    if (!fontSets().drawable.home.isOpen() && !openHome())
        return nullptr;
    FcChar8 *mainFile = FcConfigFilename(nullptr);
    if (!mainFile)
        return nullptr;
    QByteArray xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n<cachedir>"
                     + xmlEscaped(fontSets().drawable.home.cachePath())
                     + "</cachedir>\n<include ignore_missing=\"no\">";
    xml += xmlEscaped(reinterpret_cast<const char *>(mainFile));
    FcStrFree(mainFile);
    // The machine's rules already chose among the fonts by their real paths;
    // matched again against our links, a rule such as "reject *.pfb, but
    // accept this folder" would turn away what it accepted.
    const QByteArray fonts = xmlEscaped(fontSets().drawable.home.fontsPath());
    xml += "</include>\n<reset-dirs/>\n<dir>" + fonts + "</dir>\n<selectfont><acceptfont><glob>" + fonts
           + "/*</glob></acceptfont></selectfont>\n<config><rescan><int>0</int></rescan></config>\n</fontconfig>\n";

    FcConfig *config = FcConfigCreate();
    if (!config)
        return nullptr;
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(xml.constData()), FcFalse)
        || !FcConfigBuildFonts(config) || !FcConfigGetFonts(config, FcSetSystem)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

bool useRulesConfig()
{
    DrawableFonts &drawable = fontSets().drawable;
    FcConfig *config = createRulesConfig();
    if (!config)
        return false;
    if (!FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
        return false;
    }
    // The current configuration holds the only reference from here on.
    FcConfigDestroy(config);
    drawable.config = config;
    drawable.rulesRead = rulesFingerprint(installedFontsConfig());
    return true;
}

// The fonts that, in the order the default face falls back on them, each
// add characters that the ones before lack.
void findCoveringFonts(FcConfig *from)
{
    DrawableFonts &drawable = fontSets().drawable;
    drawable.covering.clear();
    drawable.coveringFaces.clear();
    drawable.coveringFiles.clear();
    if (drawable.everyCharacter) {
        FcCharSetDestroy(drawable.everyCharacter);
        drawable.everyCharacter = nullptr;
    }
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>("sans-serif"));
    FcConfigSubstitute(from, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet *fonts = installedFonts();
    FcFontSet *sorted =
        fonts ? FcFontSetSort(from, &fonts, 1, pattern, FcTrue, &drawable.everyCharacter, &result) : nullptr;
    FcPatternDestroy(pattern);
    if (!sorted)
        return;
    for (int i = 0; i < sorted->nfont; ++i) {
        const QByteArray key = faceKey(sorted->fonts[i]);
        if (!key.isEmpty() && !drawable.coveringFaces.contains(key)) {
            drawable.coveringFaces.append(key);
            drawable.coveringFiles.insert(key.left(key.indexOf('\0')));
            // The sorted set references the configuration's own patterns.
            drawable.covering.append(sorted->fonts[i]);
        }
    }
    FcFontSetDestroy(sorted);
}

// Indexes the installed fonts by family and finds the covering fonts among
// them again. With checkCoverage, returns whether those are all still there
// and still cover every installed font.
bool indexInstalledFonts(bool checkCoverage)
{
    DrawableFonts &drawable = fontSets().drawable;
    drawable.byFamily.clear();
    drawable.covering.clear();
    drawable.indexed = true;
    FcFontSet *fonts = installedFonts();
    if (!fonts)
        return false;
    drawable.byFamily.reserve(fonts->nfont);
    bool covered = drawable.everyCharacter != nullptr;
    QHash<QByteArray, FcPattern *> covering;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern *font = fonts->fonts[i];
        FcChar8 *family = nullptr;
        for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
            if (family)
                drawable.byFamily[QByteArray(reinterpret_cast<const char *>(family))].append(font);
        }
        FcChar8 *file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file
            && drawable.coveringFiles.contains(QByteArray::fromRawData(
                reinterpret_cast<const char *>(file), qsizetype(qstrlen(reinterpret_cast<const char *>(file)))))
            && drawable.coveringFaces.contains(faceKey(font)))
            covering.insert(faceKey(font), font);
        FcCharSet *characters = nullptr;
        if (checkCoverage && covered && FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) == FcResultMatch
            && !FcCharSetIsSubset(characters, drawable.everyCharacter))
            covered = false;
    }
    // In the order they were found in, which is the order of preference.
    for (const QByteArray &key : std::as_const(drawable.coveringFaces)) {
        if (FcPattern *font = covering.value(key))
            drawable.covering.append(font);
    }
    return covered && drawable.covering.size() == drawable.coveringFaces.size();
}

// Makes Qt read fontconfig's current configuration again on its next font
// lookup; the faces it has opened are dropped with it.
void reloadQtFontDatabase()
{
    // Qt has no public way to re-read fontconfig, but adding and removing an
    // application font makes it drop its font list and read it again on the
    // next lookup.
    const QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char *>(refreshFontData), sizeof refreshFontData);
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id >= 0)
        QFontDatabase::removeApplicationFont(id);

    // Dropping it also empties fontconfig's application set
    // (FcConfigAppFontClear), which holds the shown family. Qt reads that set
    // at its next lookup, not before, so the family goes back in now.
    // FcConfigAppFontAddFile reads each file here; a font cut short while it
    // does is MappedFontGuard's to catch.
    DrawableFonts &drawable = fontSets().drawable;
    if (!drawable.config)
        return;
    for (const QByteArray &file : std::as_const(drawable.shownFiles)) {
        if (isRegularFile(file))
            FcConfigAppFontAddFile(drawable.config, reinterpret_cast<const FcChar8 *>(file.constData()));
    }
}

// Which files these are now: a file replaced under the same name differs.
QByteArray identityOf(const QList<QByteArray> &files)
{
    QByteArray identity;
    for (const QByteArray &file : files)
        identity += folderNameFor(0, file) + '/';
    return identity;
}

// fontconfig names a folder's cache after the folder's path, so a cache of
// a folder that is gone stays unless removed: only the caches of the folders
// there now are kept.
void removeStaleCaches()
{
    DrawableFonts &drawable = fontSets().drawable;
    QSet<QByteArray> keep;
    const QByteArray fonts = drawable.home.fontsPath();
    QList<QByteArray> folders{fonts};
    for (const QByteArray &name : std::as_const(drawable.linked))
        folders.append(fonts + '/' + name);
    for (const QByteArray &folder : std::as_const(folders)) {
        FcChar8 *cacheFile = nullptr;
        if (FcCache *cache =
                FcDirCacheLoad(reinterpret_cast<const FcChar8 *>(folder.constData()), drawable.config, &cacheFile))
            FcDirCacheUnload(cache);
        if (cacheFile) {
            const QByteArray path(reinterpret_cast<const char *>(cacheFile));
            keep.insert(path.mid(path.lastIndexOf('/') + 1));
            FcStrFree(cacheFile);
        }
    }
    drawable.home.removeCachesExcept(keep);
}

// Gives each of these files a folder with a link to it in ours, and returns
// whether our folder changed. Folders no longer asked for go only when
// pruning.
bool linkDrawableFiles(const QList<QByteArray> &files, bool prune)
{
    DrawableFonts &drawable = fontSets().drawable;
    QList<QPair<QByteArray, QByteArray>> wanted;
    for (const QByteArray &file : files) {
        const QByteArray name = folderNameFor(wanted.size(), file);
        if (!name.isEmpty())
            wanted.append({name, file});
    }
    const QByteArray fonts = drawable.home.fontsPath();
    QSet<QByteArray> keep;
    for (const auto &entry : std::as_const(wanted))
        keep.insert(entry.first);
    QList<QByteArray> linked;
    bool changed = false;
    for (const QByteArray &name : std::as_const(drawable.linked)) {
        if (keep.contains(name) || !prune) {
            linked.append(name);
            continue;
        }
        const QByteArray folder = fonts + '/' + name;
        FcDirCacheUnlink(reinterpret_cast<const FcChar8 *>(folder.constData()), drawable.config);
        drawable.home.remove(name);
        changed = true;
    }
    for (const auto &[name, file] : std::as_const(wanted)) {
        if (linked.contains(name))
            continue;
        // Under a name fontconfig reads: none with a leading dot, none too long.
        QByteArray base = file.mid(file.lastIndexOf('/') + 1);
        if (base.isEmpty() || base.startsWith('.') || base.size() > 200)
            base = "font";
        drawable.home.add(name, base, file);
        linked.append(name);
        changed = true;
    }
    drawable.linked = linked;
    // The cache of our folder lists the folders in it: it is read again, even
    // where the file system's times are too coarse to show the change.
    if (changed)
        FcDirCacheUnlink(reinterpret_cast<const FcChar8 *>(fonts.constData()), drawable.config);
    return changed;
}

// Hands fontconfig's current configuration the fonts Qt may see, and returns
// whether they differ from what it held: only then must Qt re-read.
//
// fontconfig's own font sets are not ours to change, so the fonts go in
// through its public calls only, and none of them reads a folder of the
// machine's here. The covering fonts and the kept families stay in the
// configuration's own set, built (FcConfigBuildFonts) from our folder, which
// holds a folder with a link for each of their files. fontconfig reads a new
// one of those here, which opens the one file it links to (checked to be a
// regular file just before; a font cut short meanwhile is MappedFontGuard's),
// and writes its cache; every other one comes from its cache. So rebuilding
// costs about half a millisecond a new file and well under a millisecond for
// the rest, where parsing the machine's rules again for a new configuration
// takes several milliseconds. The shown family changes with every selection,
// so it goes into the application set instead (FcConfigAppFontAddFile, 0.2
// to 0.5 ms a file), refilled each time Qt empties that set; see
// reloadQtFontDatabase(). The faces Qt sees are whole files: every face of a
// collection of which one face is needed.
//
// Adding leaves folders no longer asked for in place; pruning removes them.
// Start-up adds, since the kept families are asked for one after the other
// and the folders an earlier run left for them are good; the first selection
// and every font change prune.
enum class Linking { ShownOnly, Add, Prune };

bool fillDrawableFonts(Linking linking)
{
    DrawableFonts &drawable = fontSets().drawable;
    if (!drawable.indexed)
        indexInstalledFonts(false);

    QSet<QByteArray> listed;
    const auto add = [&](QList<QByteArray> &files, FcPattern *font) {
        const QByteArray file = stringOf(font, FC_FILE);
        if (!file.isEmpty() && !listed.contains(file)) {
            listed.insert(file);
            files.append(file);
        }
    };
    QList<QByteArray> files;
    for (FcPattern *font : std::as_const(drawable.covering))
        add(files, font);
    for (const QByteArray &family : std::as_const(drawable.kept)) {
        for (FcPattern *font : drawable.byFamily.value(family))
            add(files, font);
    }
    QList<QByteArray> shownFiles;
    if (!drawable.shown.isEmpty()) {
        for (FcPattern *font : drawable.byFamily.value(drawable.shown))
            add(shownFiles, font);
    }

    const bool linkedChanged = linking != Linking::ShownOnly && linkDrawableFiles(files, linking == Linking::Prune);
    if (linking == Linking::Prune)
        drawable.pruned = true;
    if (linkedChanged)
        FcConfigBuildFonts(drawable.config);
    if (linkedChanged)
        removeStaleCaches();
    const QByteArray shownIdentity = identityOf(shownFiles);
    const bool changed = linkedChanged || shownIdentity != drawable.shownIdentity;
    drawable.shownFiles = shownFiles;
    drawable.shownIdentity = shownIdentity;
    return changed;
}

} // namespace

namespace {

void replaceInstalled(FcConfig *config, FcFontSet *fromCaches, const QStringList &dirs)
{
    InstalledFonts &installed = fontSets().installed;
    DrawableFonts &drawable = fontSets().drawable;
    // The index points into the old fonts; the fonts Qt may see stay
    // referenced by the current configuration until refreshDrawableFonts()
    // replaces them.
    drawable.byFamily.clear();
    drawable.covering.clear();
    drawable.indexed = false;
    if (installed.fromCaches)
        FcFontSetDestroy(installed.fromCaches);
    if (installed.config)
        FcConfigDestroy(installed.config);
    installed.config = config;
    installed.fromCaches = fromCaches;
    installed.dirs = dirs;
    guardMappedFonts(dirs);
    // Making a configuration current builds its fonts if it has none, which
    // would read the folders here after all.
    if (!drawable.config && !fromCaches)
        FcConfigSetCurrent(config);
}

QStringList fcStrList(FcStrList *list)
{
    QStringList paths;
    if (!list)
        return paths;
    while (FcChar8 *entry = FcStrListNext(list))
        paths.append(QFile::decodeName(reinterpret_cast<const char *>(entry)));
    FcStrListDone(list);
    return paths;
}

// Whether every folder of the configuration has a cache that is up to date,
// so that loading it reads caches only. Looks, never scans. Adds the folders
// to folders and, where fonts is given, the fonts of the valid caches to it.
bool readValidCaches(FcConfig *config, QStringList &folders, FcFontSet *fonts = nullptr)
{
    QList<QByteArray> dirs;
    for (const QString &dir : fcStrList(FcConfigGetFontDirs(config)))
        dirs.append(QFile::encodeName(dir));
    QSet<QByteArray> seen(dirs.cbegin(), dirs.cend());
    bool complete = true;
    for (qsizetype i = 0; i < dirs.size(); ++i) {
        folders.append(QFile::decodeName(dirs.at(i)));
        struct stat info
        {
        };
        if (::stat(dirs.at(i).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        FcCache *cache = FcDirCacheLoad(reinterpret_cast<const FcChar8 *>(dirs.at(i).constData()), config, nullptr);
        if (!cache) {
            complete = false;
            continue;
        }
        for (int k = 0; k < FcCacheNumSubdir(cache); ++k) {
            const QByteArray sub(reinterpret_cast<const char *>(FcCacheSubdir(cache, k)));
            if (!seen.contains(sub)) {
                seen.insert(sub);
                dirs.append(sub);
            }
        }
        FcFontSet *cached = fonts ? FcCacheCopySet(cache) : nullptr;
        for (int k = 0; cached && k < cached->nfont; ++k) {
            FcPatternReference(cached->fonts[k]);
            if (!FcFontSetAdd(fonts, cached->fonts[k]))
                FcPatternDestroy(cached->fonts[k]);
        }
        if (cached)
            FcFontSetDestroy(cached);
        FcDirCacheUnload(cache);
    }
    return complete;
}

} // namespace

FcConfig *installedFontsConfig()
{
    InstalledFonts &installed = fontSets().installed;
    if (!installed.config) {
        // Like every fontconfig program at start, but a folder whose cache is
        // out of date is never read here, and nothing waits for the rescan
        // program: the fonts of the folders with valid caches come now, the
        // others once FontChangeWatcher's first rescan has read them.
        FcConfig *config = FcInitLoadConfig();
        if (!config)
            config = FcConfigCreate();
        QStringList dirs;
        if (!readValidCaches(config, dirs)) {
            FcFontSet *partial = FcFontSetCreate();
            dirs.clear();
            readValidCaches(config, dirs, partial);
            replaceInstalled(config, partial, dirs);
            installed.partial = true;
            return installed.config;
        }
        // Every cache is valid: fontconfig's own load reads caches only.
        if (!FcConfigBuildFonts(config)) {
            FcConfigDestroy(config);
            config = FcConfigCreate();
        }
        replaceInstalled(config, nullptr, fcStrList(FcConfigGetFontDirs(config)));
    }
    return installed.config;
}

FcFontSet *installedFonts()
{
    InstalledFonts &installed = fontSets().installed;
    FcConfig *config = installedFontsConfig();
    if (installed.fromCaches)
        return installed.fromCaches;
    return config ? FcConfigGetFonts(config, FcSetSystem) : nullptr;
}

QStringList installedFontDirs()
{
    InstalledFonts &installed = fontSets().installed;
    installedFontsConfig();
    return installed.dirs;
}

QStringList installedConfigFiles()
{
    return fcStrList(FcConfigGetConfigFiles(installedFontsConfig()));
}

QString fontRescanProgram()
{
    // Only ever relative to our own executable: installed, the helper is in
    // the prefix's libexec folder; in the build tree, beside the executable.
    // Never an absolute path fixed at build time, which may name a folder
    // somebody else can write to once the build tree is gone.
    const QDir own(QCoreApplication::applicationDirPath());
    const QString installed = own.absoluteFilePath(QStringLiteral(ORVANE_FONT_RESCAN_INSTALLED));
    if (QFileInfo(installed).isExecutable())
        return QDir::cleanPath(installed);
    return own.absoluteFilePath(QStringLiteral("orvane-font-rescan"));
}

QStringList fontRescanArguments()
{
    return {QString::number(fontRescanTimeLimitMs / 1000)};
}

bool takeRescannedFonts(const QByteArray &report)
{
    QStringList dirs;
    QSet<QByteArray> uncached;
    QSet<QByteArray> rejected;
    QList<QByteArray> unparsed;
    const QList<QByteArray> fields = report.split('\0');
    // The report ends with a NUL, so the last field is empty.
    for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
        const QByteArray &record = fields.at(i);
        if (record.isEmpty())
            return false;
        const char type = record.at(0);
        const QByteArray value = record.mid(1);
        if (type == rescanreport::folderRecord) {
            dirs.append(QFile::decodeName(value));
        } else if (type == rescanreport::uncachedRecord) {
            uncached.insert(value);
        } else if (type == rescanreport::patternRecord) {
            unparsed.append(value);
        } else if (type == rescanreport::rejectedRecord && i + 2 < fields.size()) {
            rejected.insert(
                QByteArray::fromStdString(rescanreport::faceKey(value.constData(), fields.at(++i).constData())));
        } else {
            return false;
        }
    }
    if (dirs.isEmpty())
        return false;

    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return false;
    FcFontSet *fonts = FcFontSetCreate();
    bool complete = fonts != nullptr;
    for (qsizetype i = 0; complete && i < dirs.size(); ++i) {
        const QByteArray dir = QFile::encodeName(dirs.at(i));
        if (uncached.contains(dir))
            continue;
        // A folder that changed since the rescan has no valid cache any more:
        // then nothing is taken, and the caller rescans.
        FcCache *cache = FcDirCacheLoad(reinterpret_cast<const FcChar8 *>(dir.constData()), config, nullptr);
        if (!cache) {
            complete = false;
            break;
        }
        FcFontSet *cached = FcCacheCopySet(cache);
        for (int k = 0; cached && k < cached->nfont; ++k) {
            FcPattern *font = cached->fonts[k];
            if (rejected.contains(faceKey(font)))
                continue;
            FcPatternReference(font);
            if (!FcFontSetAdd(fonts, font))
                FcPatternDestroy(font);
        }
        if (cached)
            FcFontSetDestroy(cached);
        FcDirCacheUnload(cache);
    }
    for (qsizetype i = 0; complete && i < unparsed.size(); ++i) {
        if (FcPattern *font = FcNameParse(reinterpret_cast<const FcChar8 *>(unparsed.at(i).constData()))) {
            if (!FcFontSetAdd(fonts, font))
                FcPatternDestroy(font);
        }
    }
    if (!complete) {
        if (fonts)
            FcFontSetDestroy(fonts);
        FcConfigDestroy(config);
        return false;
    }
    replaceInstalled(config, fonts, dirs);
    fontSets().installed.partial = false;
    return true;
}

bool installedFontsArePartial()
{
    return fontSets().installed.partial;
}

bool reloadInstalledFontsConfig()
{
    QProcess rescan;
    rescan.setProcessChannelMode(QProcess::SeparateChannels);
    rescan.setStandardErrorFile(QProcess::nullDevice());
    rescan.start(fontRescanProgram(), fontRescanArguments(), QIODevice::ReadOnly);
    if (!rescan.waitForFinished(fontRescanTimeLimitMs)) {
        rescan.kill();
        rescan.waitForFinished(1000);
        return false;
    }
    if (rescan.exitStatus() != QProcess::NormalExit || rescan.exitCode() != 0)
        return false;
    return takeRescannedFonts(rescan.readAllStandardOutput());
}

void prepareFontDatabase()
{
    DrawableFonts &drawable = fontSets().drawable;
    if (drawable.config)
        return;
    FcConfig *all = installedFontsConfig();
    if (!useRulesConfig())
        return;
    findCoveringFonts(all);
    // An earlier run may have left caches of folders that went since.
    if (!fillDrawableFonts(Linking::Add))
        removeStaleCaches();
    // Qt may have read the fonts of the full configuration already.
    reloadQtFontDatabase();
}

void refreshDrawableFonts()
{
    DrawableFonts &drawable = fontSets().drawable;
    if (!drawable.config) {
        prepareFontDatabase();
        return;
    }
    FcConfig *all = installedFontsConfig();
    const bool sameRules = rulesFingerprint(all) == drawable.rulesRead;
    const bool covered = indexInstalledFonts(true);
    if (!sameRules && !useRulesConfig())
        return;
    if (!sameRules || !covered)
        findCoveringFonts(all);
    // New rules can change how the same fonts are drawn.
    if (fillDrawableFonts(Linking::Prune) || !sameRules)
        reloadQtFontDatabase();
}

void keepFamiliesDrawable(const QStringList &families)
{
    DrawableFonts &drawable = fontSets().drawable;
    bool changed = false;
    for (const QString &family : families) {
        const QByteArray name = family.toUtf8();
        if (!name.isEmpty() && !drawable.kept.contains(name)) {
            drawable.kept.append(name);
            changed = true;
        }
    }
    if (changed && drawable.config && fillDrawableFonts(Linking::Add))
        reloadQtFontDatabase();
}

void showFamily(const QString &family)
{
    DrawableFonts &drawable = fontSets().drawable;
    // A kept family is drawable anyway; the one shown before may stay.
    const QByteArray name = family.toUtf8();
    if (drawable.kept.contains(name))
        return;
    // The same family again is read again when one of its files was replaced.
    if (name == drawable.shown && identityOf(drawable.shownFiles) == drawable.shownIdentity)
        return;
    drawable.shown = name;
    if (drawable.config && fillDrawableFonts(drawable.pruned ? Linking::ShownOnly : Linking::Prune))
        reloadQtFontDatabase();
}

} // namespace orvane

// SPDX-License-Identifier: MIT
#include "DrawableFonts.h"

#include "FaceEntries.h"
#include "FontRescanReport.h"
#include "InstalledFonts.h"
#include "RefreshFont.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>

namespace orvane {

namespace {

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

// Whether any of the rules tests a font's file. Only then must the files Qt
// is handed in the place of installed ones be told to the rules, which costs
// the configuration a rule for each and a new configuration for each new
// copy. Text in an XML comment counts too: that only costs the rules.
bool rulesTestFile(FcConfig *config)
{
    static const QRegularExpression fileTest(QStringLiteral("<test\\b[^>]*\\bname\\s*=\\s*[\"']file[\"']"));
    FcStrList *files = config ? FcConfigGetConfigFiles(config) : nullptr;
    if (!files)
        return false;
    bool found = false;
    while (FcChar8 *name = FcStrListNext(files)) {
        QFile file(QFile::decodeName(reinterpret_cast<const char *>(name)));
        if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
            continue;
        if (QString::fromUtf8(file.readAll()).contains(fileTest)) {
            found = true;
            break;
        }
    }
    FcStrListDone(files);
    return found;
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
    // The time of the last change of the inode too: a file written again
    // with its old size and modification time (touch -r) is another file.
    const QByteArray identity =
        file + '\0' + QByteArray::number(quint64(info.st_dev)) + '.' + QByteArray::number(quint64(info.st_ino)) + '.'
        + QByteArray::number(qint64(info.st_size)) + '.' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + '.' + QByteArray::number(qint64(info.st_ctim.tv_sec)) + '.'
        + QByteArray::number(qint64(info.st_ctim.tv_nsec));
    return QByteArray::number(place).rightJustified(5, '0') + '-'
           + QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex().left(16);
}

// Whether Qt may be handed the file itself. Qt and FreeType map a font file
// and read it lazily, so a file rewritten in place under them makes wrong
// glyphs or a crash in FreeType. The system's fonts, which only root may
// write and which the package manager replaces through a rename (a new file,
// the mapped one untouched), may be handed over as they are; anything else,
// the user's own fonts and fonts somebody else may write, is drawn from a
// copy of ours. Ownership alone does not tell a system font: a test or a
// session running as root owns its own folders too, so the file must also
// lie in the system's tree.
bool isSystemFontFile(const QByteArray &file)
{
    struct stat info
    {
    };
    if (::stat(file.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != 0
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    const QByteArray real = QFile::encodeName(QFileInfo(QFile::decodeName(file)).canonicalFilePath());
    return real.startsWith("/usr/");
}

// Whether every table an OpenType or TrueType file (or each font of a
// collection) lists lies within the file. A file copied while it was written
// in steps is cut short: fontconfig still finds a face in it, named after the
// file where the name table is missing, and Qt would draw that. Other kinds
// of font files are left to fontconfig.
bool tablesWithinFile(const QByteArray &file)
{
    QFile font(QFile::decodeName(file));
    if (!font.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = font.size();
    const auto number = [&font](qint64 at, int bytes, quint64 *value) {
        if (!font.seek(at))
            return false;
        const QByteArray read = font.read(bytes);
        if (read.size() != bytes)
            return false;
        *value = 0;
        for (char byte : read)
            *value = *value << 8 | quint8(byte);
        return true;
    };
    const auto tablesOf = [&](qint64 header) {
        quint64 version = 0;
        quint64 tables = 0;
        if (!number(header, 4, &version) || !number(header + 4, 2, &tables))
            return false;
        if (version != 0x00010000 && version != 0x4F54544F /* OTTO */ && version != 0x74727565 /* true */)
            return false;
        for (quint64 i = 0; i < tables; ++i) {
            quint64 offset = 0;
            quint64 length = 0;
            const qint64 record = header + 12 + qint64(i) * 16;
            if (!number(record + 8, 4, &offset) || !number(record + 12, 4, &length) || offset + length > quint64(size))
                return false;
        }
        return true;
    };
    quint64 tag = 0;
    if (!number(0, 4, &tag))
        return false;
    if (tag == 0x74746366 /* ttcf */) {
        quint64 fonts = 0;
        if (!number(8, 4, &fonts) || fonts == 0 || fonts > 10000)
            return false;
        for (quint64 i = 0; i < fonts; ++i) {
            quint64 header = 0;
            if (!number(12 + qint64(i) * 4, 4, &header) || !tablesOf(qint64(header)))
                return false;
        }
        return true;
    }
    if (tag == 0x00010000 || tag == 0x4F54544F || tag == 0x74727565)
        return tablesOf(0);
    return true;
}

QByteArray baseNameOf(const QByteArray &file)
{
    // Under a name fontconfig reads: none with a leading dot, none too long.
    QByteArray base = file.mid(file.lastIndexOf('/') + 1);
    if (base.isEmpty() || base.startsWith('.') || base.size() > 200)
        base = "font";
    return base;
}

// The families fontconfig finds in a file (a copy of ours, which nothing
// changes), each once, in the order of its faces; none where it is not whole.
QStringList familiesIn(const QByteArray &copy)
{
    QStringList families;
    if (!tablesWithinFile(copy))
        return families;
    FcFontSet *faces = FcFontSetCreate();
    if (!faces)
        return families;
    int count = 0;
    FcFreeTypeQueryAll(reinterpret_cast<const FcChar8 *>(copy.constData()), ~0u, nullptr, &count, faces);
    for (int i = 0; i < faces->nfont; ++i) {
        const QString family = QString::fromUtf8(stringOf(faces->fonts[i], FC_FAMILY));
        if (!family.isEmpty() && !families.contains(family))
            families.append(family);
    }
    FcFontSetDestroy(faces);
    return families;
}

// Whether fontconfig finds a face in the file (a copy of ours, which nothing
// changes), and the file is whole.
bool holdsFont(const QByteArray &file)
{
    return !familiesIn(file).isEmpty();
}

// The copy of an opened file as it is now, named for which file it is.
QByteArray openedCopyName(const QByteArray &identity, const QByteArray &file)
{
    return "opened-" + identity.mid(identity.indexOf('-') + 1) + '-' + baseNameOf(file);
}

// Which files these are now: a file replaced under the same name differs.
QByteArray identityOf(const QList<QByteArray> &files)
{
    QByteArray identity;
    for (const QByteArray &file : files)
        identity += folderNameFor(0, file) + '/';
    return identity;
}

// Makes watcher watch the paths wanted among those it watches (its files,
// or its folders); of the new ones, those that are there.
void watchExactly(QFileSystemWatcher &watcher, const QStringList &watched, QSet<QString> wanted)
{
    QStringList gone;
    for (const QString &path : watched) {
        if (!wanted.remove(path))
            gone.append(path);
    }
    if (!gone.isEmpty())
        watcher.removePaths(gone);
    QStringList added;
    for (const QString &path : std::as_const(wanted)) {
        if (QFileInfo::exists(path))
            added.append(path);
    }
    if (!added.isEmpty())
        watcher.addPaths(added);
}

} // namespace

DrawableFonts::DrawableFonts(const InstalledFonts &installed)
    : m_installed(installed)
{}

DrawableFonts::~DrawableFonts()
{
    // The current configuration keeps the patterns it read from our folder's
    // caches; the folder stays for the next start.
    if (m_everyCharacter)
        FcCharSetDestroy(m_everyCharacter);
    delete m_changes.data();
    delete m_settle.data();
}

void DrawableFonts::forgetInstalled()
{
    // The fonts Qt may see stay referenced by the current configuration until
    // refresh() replaces them.
    m_byFamily.clear();
    m_byOtherName.clear();
    m_covering.clear();
    m_indexed = false;
}

QString DrawableFonts::drawableFamilyName(const QString &family)
{
    if (!family.contains(u'[') && !family.contains(u']'))
        return family;
    QString name = family;
    return name.replace(u'[', QChar(0xFF3B)).replace(u']', QChar(0xFF3D));
}

QString DrawableFonts::installedFamilyName(const QString &family)
{
    QString name = family;
    return name.replace(QChar(0xFF3B), u'[').replace(QChar(0xFF3D), u']');
}

// The rules the drawable configuration was made from: the files, and the
// families it renames for Qt.
QByteArray DrawableFonts::rulesKey() const
{
    QByteArray key = rulesFingerprint(m_installed.config());
    for (const QByteArray &family : m_bracketed)
        key += '\1' + family;
    for (const QByteArray &rule : m_entryRules)
        key += '\2' + rule;
    for (auto it = m_drawnFrom.cbegin(); it != m_drawnFrom.cend(); ++it)
        key += '\3' + it.key() + '\0' + it.value();
    return key;
}

void DrawableFonts::reopenFaces()
{
    if (m_config)
        reloadQtFontDatabase();
}

// Opens our folder. What an earlier run left stays where its file is as it
// was then, which its name tells, and still one of the installed fonts (that
// run may have seen other folders); the rest goes now, before fontconfig
// reads the folder.
bool DrawableFonts::openHome()
{
    if (!m_home.open())
        return false;
    const QStringList dirList = m_installed.dirs();
    const QSet<QString> installedDirs(dirList.cbegin(), dirList.cend());
    QList<KeptFolder::Entry> entries = m_home.entries();
    std::sort(entries.begin(), entries.end(),
              [](const KeptFolder::Entry &a, const KeptFolder::Entry &b) { return a.name < b.name; });
    for (const KeptFolder::Entry &entry : std::as_const(entries)) {
        if (!entry.file.isEmpty() && installedDirs.contains(QFileInfo(QFile::decodeName(entry.file)).path())
            && folderNameFor(entry.name.left(5).toLongLong(), entry.file) == entry.name) {
            m_linked.append(entry.name);
            m_linkedFile.insert(entry.name, entry.file);
        } else {
            m_home.remove(entry.name);
        }
    }
    return true;
}

// The machine's rules with our folder as the only font folder: the fonts are
// ours to hand in, and no folder of the machine's is read here, where one
// whose cache is out of date would have every font in it opened. Our cache
// folder comes first, so fontconfig writes the caches of our folders there.
FcConfig *DrawableFonts::createRulesConfig()
{
    if (!m_home.isOpen() && !openHome())
        return nullptr;
    // The installed configuration's own: asking the default one would make
    // fontconfig load it, reading every font folder here.
    FcChar8 *mainFile = FcConfigGetFilename(m_installed.config(), nullptr);
    if (!mainFile)
        return nullptr;
    QByteArray xml =
        "<?xml version=\"1.0\"?>\n<fontconfig>\n<cachedir>" + xmlEscaped(m_home.cachePath()) + "</cachedir>\n";
    // Qt is handed our link or copy of a font, and asks the rules how to draw
    // it with that file's path: a rule of the machine's that tests the file
    // ("every font under /truetype/dejavu/ aliased") would pass it over. So
    // before those rules see it, the font is given back the installed file's
    // path; only the rules see that, as Qt has opened the file it was handed.
    for (auto it = m_drawnFrom.cbegin(); it != m_drawnFrom.cend(); ++it) {
        xml += "<match target=\"font\"><test name=\"file\"><string>" + xmlEscaped(it.key())
               + "</string></test><edit name=\"file\" mode=\"assign\"><string>" + xmlEscaped(it.value())
               + "</string></edit></match>\n";
    }
    xml += "<include ignore_missing=\"no\">";
    xml += xmlEscaped(reinterpret_cast<const char *>(mainFile));
    FcStrFree(mainFile);
    // The machine's rules already chose among the fonts by their real paths;
    // matched again against our links, a rule such as "reject *.pfb, but
    // accept this folder" would turn away what it accepted.
    const QByteArray fonts = xmlEscaped(m_home.fontsPath());
    const QByteArray snapshots = xmlEscaped(m_home.snapshotsPath());
    xml += "</include>\n<reset-dirs/>\n<dir>" + fonts + "</dir>\n<selectfont><acceptfont><glob>" + fonts
           + "/*</glob><glob>" + snapshots
           + "/*</glob></acceptfont></selectfont>\n<config><rescan><int>0</int></rescan></config>\n";
    // Qt reads a requested family "Name [Maker]" as the family "Name" of the
    // foundry "Maker", so a family named with square brackets is given a name
    // Qt takes whole, the first it reads (see drawableFamilyName()).
    for (const QByteArray &family : std::as_const(m_bracketed)) {
        xml += "<match target=\"scan\"><test name=\"family\"><string>" + xmlEscaped(family)
               + "</string></test><edit name=\"family\" mode=\"prepend\"><string>"
               + xmlEscaped(drawableFamilyName(QString::fromUtf8(family)).toUtf8()) + "</string></edit></match>\n";
    }
    // Qt registers a font under its first family name, and under each further
    // one that comes with a style name of its own. So an entry that is not its
    // fonts' first family name is made so, and its fonts keep their first
    // style name only: "Kilo Sans Condensed" (style "Condensed", "Regular")
    // would otherwise be one more Regular face of "Kilo Sans".
    for (const QByteArray &rule : std::as_const(m_entryRules))
        xml += rule;
    xml += "</fontconfig>\n";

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

bool DrawableFonts::useRulesConfig()
{
    m_standIns.clear();
    m_rulesTestFile = rulesTestFile(m_installed.config());
    if (!m_rulesTestFile)
        m_drawnFrom.clear();
    FcConfig *config = createRulesConfig();
    if (!config)
        return false;
    if (!FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
        return false;
    }
    // The current configuration holds the only reference from here on.
    FcConfigDestroy(config);
    m_config = config;
    m_rulesRead = rulesKey();
    return true;
}

// The fonts that, in the order the default face falls back on them, each
// add characters that the ones before lack.
void DrawableFonts::findCoveringFonts(FcConfig *from)
{
    m_covering.clear();
    m_coveringFaces.clear();
    m_coveringFiles.clear();
    if (m_everyCharacter) {
        FcCharSetDestroy(m_everyCharacter);
        m_everyCharacter = nullptr;
    }
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>("sans-serif"));
    FcConfigSubstitute(from, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet *fonts = m_installed.fonts();
    FcFontSet *sorted = fonts ? FcFontSetSort(from, &fonts, 1, pattern, FcTrue, &m_everyCharacter, &result) : nullptr;
    FcPatternDestroy(pattern);
    if (!sorted)
        return;
    for (int i = 0; i < sorted->nfont; ++i) {
        const QByteArray key = faceKey(sorted->fonts[i]);
        if (!key.isEmpty() && !m_coveringFaces.contains(key)) {
            m_coveringFaces.append(key);
            m_coveringFiles.insert(key.left(key.indexOf('\0')));
            // The sorted set references the configuration's own patterns.
            m_covering.append(sorted->fonts[i]);
        }
    }
    FcFontSetDestroy(sorted);
}

// Indexes the installed fonts by family and finds the covering fonts among
// them again. With checkCoverage, returns whether those are all still there
// and still cover every installed font.
bool DrawableFonts::indexInstalledFonts(bool checkCoverage)
{
    m_byFamily.clear();
    m_byOtherName.clear();
    m_covering.clear();
    m_indexed = true;
    m_standIns.clear();
    FcFontSet *fonts = m_installed.fonts();
    if (!fonts)
        return false;
    m_byFamily.reserve(fonts->nfont);
    bool covered = m_everyCharacter != nullptr;
    QHash<QByteArray, FcPattern *> covering;
    QSet<QByteArray> entryRules;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern *font = fonts->fonts[i];
        const QByteArray entry = faceEntryName(font);
        if (!entry.isEmpty())
            m_byFamily[QByteArray(entry.constData(), entry.size())].append(font);
        FcChar8 *family = nullptr;
        for (int k = entry.isEmpty() ? 0 : 1; FcPatternGetString(font, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
            const QByteArray name(reinterpret_cast<const char *>(family));
            if (family && name != entry)
                m_byOtherName[name].append(font);
        }
        const QByteArray tests = faceEntryScanTests(font, entry);
        if (!tests.isEmpty()) {
            entryRules.insert("<match target=\"scan\">" + tests
                              + "<edit name=\"family\" mode=\"prepend_first\"><string>"
                              + xmlEscaped(drawableFamilyName(QString::fromUtf8(entry)).toUtf8())
                              + "</string></edit><edit name=\"style\" mode=\"assign_replace\"><name>style</name>"
                                "</edit></match>\n");
        }
        FcChar8 *file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file
            && m_coveringFiles.contains(QByteArray::fromRawData(
                reinterpret_cast<const char *>(file), qsizetype(qstrlen(reinterpret_cast<const char *>(file)))))
            && m_coveringFaces.contains(faceKey(font)))
            covering.insert(faceKey(font), font);
        FcCharSet *characters = nullptr;
        if (checkCoverage && covered && FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) == FcResultMatch
            && !FcCharSetIsSubset(characters, m_everyCharacter))
            covered = false;
    }
    // In the order they were found in, which is the order of preference.
    for (const QByteArray &key : std::as_const(m_coveringFaces)) {
        if (FcPattern *font = covering.value(key))
            m_covering.append(font);
    }
    m_bracketed.clear();
    for (const auto *names : {&m_byFamily, &m_byOtherName}) {
        for (auto it = names->cbegin(); it != names->cend(); ++it) {
            if ((it.key().contains('[') || it.key().contains(']')) && !m_bracketed.contains(it.key()))
                m_bracketed.append(it.key());
        }
    }
    std::sort(m_bracketed.begin(), m_bracketed.end());
    m_entryRules = QList<QByteArray>(entryRules.cbegin(), entryRules.cend());
    std::sort(m_entryRules.begin(), m_entryRules.end());
    return covered && m_covering.size() == m_coveringFaces.size();
}

// The fonts of an entry; for a name that is no entry, the fonts that carry it
// among their further family names (as fontconfig's substitutions may give).
QList<FcPattern *> DrawableFonts::facesOf(const QByteArray &name) const
{
    const auto entry = m_byFamily.constFind(name);
    return entry != m_byFamily.cend() ? entry.value() : m_byOtherName.value(name);
}

// Qt knows "Serif", "Sans Serif" and "Monospace" (in any case) as stand-ins
// of its own, never drawn themselves: a family of that name, installed or
// not, is drawn with the families fontconfig sorts first for it, upright and
// italic, leaving the name itself out. So a user's alias ("monospace: prefer
// Mono X") or the machine's is followed, as long as Qt has the family it
// names: here the entries the installed fonts sort first, which are made
// drawable with the family. Empty for any other name.
QList<QByteArray> DrawableFonts::standInsFor(const QByteArray &family)
{
    static const QList<QByteArray> genericNames = {"serif", "sans serif", "monospace"};
    if (!genericNames.contains(family.toLower()))
        return {};
    const auto known = m_standIns.constFind(family);
    if (known != m_standIns.cend())
        return known.value();
    QList<QByteArray> standIns;
    FcConfig *config = m_installed.config();
    FcFontSet *fonts = m_installed.fonts();
    for (const int slant : {FC_SLANT_ROMAN, FC_SLANT_ITALIC}) {
        FcPattern *pattern = FcPatternCreate();
        if (!config || !fonts || !pattern)
            break;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
        FcPatternAddInteger(pattern, FC_SLANT, slant);
        // Qt asks in the language fontconfig takes for the default.
        FcPattern *language = FcPatternCreate();
        FcChar8 *lang = nullptr;
        if (language) {
            FcDefaultSubstitute(language);
            if (FcPatternGetString(language, FC_LANG, 0, &lang) == FcResultMatch && lang)
                FcPatternAddString(pattern, FC_LANG, lang);
            FcPatternDestroy(language);
        }
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet *sorted = FcFontSetSort(config, &fonts, 1, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        if (!sorted)
            continue;
        for (int i = 0; i < sorted->nfont; ++i) {
            if (stringOf(sorted->fonts[i], FC_FAMILY).toLower() == family.toLower())
                continue;
            const QByteArray entry = faceEntryName(sorted->fonts[i]);
            if (!entry.isEmpty() && !standIns.contains(entry))
                standIns.append(QByteArray(entry.constData(), entry.size()));
            break;
        }
        FcFontSetDestroy(sorted);
    }
    m_standIns.insert(family, standIns);
    return standIns;
}

// Makes Qt read fontconfig's current configuration again on its next font
// lookup; the faces it has opened are dropped with it.
void DrawableFonts::reloadQtFontDatabase()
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
    // FcConfigAppFontAddFile reads each file here: a copy of ours, or a
    // system font (one cut short all the same is MappedFontGuard's to catch).
    if (!m_config)
        return;
    for (const QByteArray &file : std::as_const(m_shownFiles)) {
        if (isRegularFile(file))
            FcConfigAppFontAddFile(m_config, reinterpret_cast<const FcChar8 *>(file.constData()));
    }
    for (const Opened &opened : std::as_const(m_opened))
        FcConfigAppFontAddFile(m_config, reinterpret_cast<const FcChar8 *>(opened.copy.constData()));
}

// fontconfig names a folder's cache after the folder's path, so a cache of
// a folder that is gone stays unless removed: only the caches of the folders
// there now are kept.
void DrawableFonts::removeStaleCaches()
{
    QSet<QByteArray> keep;
    const QByteArray fonts = m_home.fontsPath();
    QList<QByteArray> folders{fonts};
    for (const QByteArray &name : std::as_const(m_linked))
        folders.append(fonts + '/' + name);
    for (const QByteArray &folder : std::as_const(folders)) {
        FcChar8 *cacheFile = nullptr;
        if (FcCache *cache =
                FcDirCacheLoad(reinterpret_cast<const FcChar8 *>(folder.constData()), m_config, &cacheFile))
            FcDirCacheUnload(cache);
        if (cacheFile) {
            const QByteArray path(reinterpret_cast<const char *>(cacheFile));
            keep.insert(path.mid(path.lastIndexOf('/') + 1));
            FcStrFree(cacheFile);
        }
    }
    m_home.removeCachesExcept(keep);
}

// Gives each of these files a folder with a link to it in ours, and returns
// whether our folder changed. Folders no longer asked for go only when
// pruning.
bool DrawableFonts::linkDrawableFiles(const QList<QByteArray> &files, bool prune)
{
    QList<QPair<QByteArray, QByteArray>> wanted;
    for (const QByteArray &file : files) {
        const QByteArray name = folderNameFor(wanted.size(), file);
        if (!name.isEmpty())
            wanted.append({name, file});
    }
    const QByteArray fonts = m_home.fontsPath();
    QSet<QByteArray> keep;
    for (const auto &entry : std::as_const(wanted))
        keep.insert(entry.first);
    QList<QByteArray> linked;
    bool changed = false;
    for (const QByteArray &name : std::as_const(m_linked)) {
        if (keep.contains(name) || !prune) {
            linked.append(name);
            continue;
        }
        const QByteArray folder = fonts + '/' + name;
        FcDirCacheUnlink(reinterpret_cast<const FcChar8 *>(folder.constData()), m_config);
        m_home.remove(name);
        m_linkedFile.remove(name);
        changed = true;
    }
    for (const auto &[name, file] : std::as_const(wanted)) {
        if (linked.contains(name))
            continue;
        const QByteArray base = baseNameOf(file);
        // A file that changed while it was copied is left out until its
        // change has been seen and it is copied again.
        const bool added = isSystemFontFile(file) ? m_home.add(name, base, file) : m_home.addCopy(name, base, file);
        if (!added && !m_home.hasEntry(name))
            continue;
        linked.append(name);
        m_linkedFile.insert(name, file);
        changed = true;
    }
    m_linked = linked;
    // The cache of our folder lists the folders in it: it is read again, even
    // where the file system's times are too coarse to show the change.
    if (changed)
        FcDirCacheUnlink(reinterpret_cast<const FcChar8 *>(fonts.constData()), m_config);
    return changed;
}

// Hands fontconfig's current configuration the fonts Qt may see, and returns
// whether they differ from what it held: only then must Qt re-read.
//
// fontconfig's own font sets are not ours to change, so the fonts go in
// through its public calls only, and none of them reads a folder of the
// machine's here. The covering fonts and the kept families stay in the
// configuration's own set, built (FcConfigBuildFonts) from our folder, which
// holds a folder with a link to, or a copy of, each of their files (see
// isSystemFontFile()). fontconfig reads a new one of those here, which opens
// the one file in it (checked to be a regular file just before),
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
bool DrawableFonts::fillDrawableFonts(Linking linking)
{
    if (!m_indexed)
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
    for (FcPattern *font : std::as_const(m_covering))
        add(files, font);
    // Qt draws a character the shown family lacks in the face of a fallback
    // family that best fits the text's style: the italic sample's stand-ins
    // come from the fallback's italic face only if Qt has it.
    for (FcPattern *covering : std::as_const(m_covering)) {
        for (FcPattern *font : facesOf(faceEntryName(covering)))
            add(files, font);
    }
    // A family's faces, and those of the families Qt draws it with.
    const auto addFamily = [&](QList<QByteArray> &into, const QByteArray &family) {
        for (FcPattern *font : facesOf(family))
            add(into, font);
        for (const QByteArray &standIn : standInsFor(family)) {
            for (FcPattern *font : facesOf(standIn))
                add(into, font);
        }
    };
    for (const QByteArray &family : std::as_const(m_kept))
        addFamily(files, family);
    QList<QByteArray> shownFiles;
    if (!m_shown.isEmpty())
        addFamily(shownFiles, m_shown);

    const bool linkedChanged = linking != Linking::ShownOnly && linkDrawableFiles(files, linking == Linking::Prune);
    if (linking == Linking::Prune)
        m_pruned = true;
    if (linkedChanged)
        FcConfigBuildFonts(m_config);
    if (linkedChanged)
        removeStaleCaches();
    QList<QByteArray> drawnFiles;
    for (const QByteArray &file : std::as_const(shownFiles)) {
        const QByteArray drawn = drawnFileFor(file);
        if (!drawn.isEmpty())
            drawnFiles.append(drawn);
    }
    // A copy of ours keeps its name while it lives, a system font file is
    // told by which file it is now.
    const QByteArray shownIdentity = identityOf(drawnFiles);
    const bool changed = linkedChanged || shownIdentity != m_shownIdentity;
    m_shownSources = shownFiles;
    m_sourceIdentity = identityOf(shownFiles);
    m_shownFiles = drawnFiles;
    m_shownIdentity = shownIdentity;
    // The copies no longer drawn go; Qt reads the ones drawn now before it
    // draws again (a copy it still has open stays readable until then).
    QSet<QByteArray> snapshotsInUse;
    for (auto it = m_snapshotOf.begin(); it != m_snapshotOf.end();) {
        if (m_shownFiles.contains(it.value())) {
            snapshotsInUse.insert(it.value().mid(it.value().lastIndexOf('/') + 1));
            ++it;
        } else {
            it = m_snapshotOf.erase(it);
        }
    }
    for (const Opened &opened : std::as_const(m_opened))
        snapshotsInUse.insert(opened.copy.mid(opened.copy.lastIndexOf('/') + 1));
    m_home.removeSnapshotsExcept(snapshotsInUse);
    watchCopiedFiles(files);
    const bool rulesChanged = coverDrawnFiles();
    return changed || rulesChanged;
}

// Each file Qt is handed in the place of an installed one (a link in our
// folder, a copy there or among the snapshots), and that installed file.
QMap<QByteArray, QByteArray> DrawableFonts::drawnFromInstalled() const
{
    QMap<QByteArray, QByteArray> drawn;
    const QByteArray fonts = m_home.fontsPath();
    for (const QByteArray &name : m_linked) {
        const QByteArray file = m_linkedFile.value(name);
        if (!file.isEmpty())
            drawn.insert(fonts + '/' + name + '/' + baseNameOf(file), file);
    }
    for (auto it = m_snapshotOf.cbegin(); it != m_snapshotOf.cend(); ++it) {
        if (m_shownFiles.contains(it.value()))
            drawn.insert(it.value(), it.key());
    }
    return drawn;
}

// Where the machine's rules test a font's file, makes the configuration
// anew when a file is drawn that its rules do not name yet (see
// createRulesConfig()); returns whether it did, as Qt must read it then. The
// rules of files no longer drawn stay until then: they name nothing.
bool DrawableFonts::coverDrawnFiles()
{
    if (!m_rulesTestFile || !m_config)
        return false;
    const QMap<QByteArray, QByteArray> drawn = drawnFromInstalled();
    bool covered = true;
    for (auto it = drawn.cbegin(); it != drawn.cend() && covered; ++it)
        covered = m_drawnFrom.value(it.key()) == it.value();
    if (covered)
        return false;
    const QMap<QByteArray, QByteArray> before = m_drawnFrom;
    m_drawnFrom = drawn;
    if (useRulesConfig())
        return true;
    m_drawnFrom = before;
    return false;
}

// The file Qt is handed for this one of the shown family: the file itself
// where it is a system font, else a copy of the file as it is now, taken
// when it became another file. While the file is not whole (being written,
// or cut short) the copy taken before stays drawn.
QByteArray DrawableFonts::drawnFileFor(const QByteArray &file)
{
    if (isSystemFontFile(file))
        return file;
    const QByteArray folder = folderNameFor(0, file);
    if (!folder.isEmpty()) {
        const QByteArray name = folder.mid(folder.indexOf('-') + 1) + '-' + baseNameOf(file);
        const QByteArray copy = m_home.snapshot(name, file);
        if (!copy.isEmpty() && (copy == m_snapshotOf.value(file) || holdsFont(copy))) {
            m_snapshotOf.insert(file, copy);
            return copy;
        }
        if (!copy.isEmpty())
            m_home.removeSnapshot(name);
    }
    return m_snapshotOf.value(file);
}

// Files drawn from copies are watched themselves: a font folder's watch does
// not see a file in it rewritten in place. Once a changed file has been quiet
// for a moment it is copied again and drawn anew, without a rescan: its
// folder's cache still holds what the list needs.
void DrawableFonts::watchCopiedFiles(const QList<QByteArray> &linkedFiles)
{
    if (!m_changes) {
        if (!QCoreApplication::instance())
            return;
        // Children of the application, which outlives every window drawing
        // with these fonts.
        m_settle = new QTimer(QCoreApplication::instance());
        m_settle->setSingleShot(true);
        m_settle->setInterval(200);
        QObject::connect(m_settle.data(), &QTimer::timeout, m_settle.data(), [this] { redrawChangedFiles(); });
        m_changes = new QFileSystemWatcher(QCoreApplication::instance());
        QObject::connect(m_changes.data(), &QFileSystemWatcher::fileChanged, m_settle.data(),
                         [this] { m_settle->start(); });
        QObject::connect(m_changes.data(), &QFileSystemWatcher::directoryChanged, m_settle.data(),
                         [this] { m_settle->start(); });
    }
    QSet<QString> wanted;
    for (const QList<QByteArray> *files : {&linkedFiles, static_cast<const QList<QByteArray> *>(&m_shownSources)}) {
        for (const QByteArray &file : *files) {
            if (!isSystemFontFile(file))
                wanted.insert(QFile::decodeName(file));
        }
    }
    // An opened file is drawn from a copy whoever owns it.
    for (const Opened &opened : std::as_const(m_opened))
        wanted.insert(QFile::decodeName(opened.file));
    // A file that is not there now is watched again once it is installed
    // again: the rescan that follows fills the fonts anew.
    watchExactly(*m_changes, m_changes->files(), std::move(wanted));

    // An opened file that is not there now (removed, to be written anew) is
    // waited for through its folder: no rescan brings it back.
    QSet<QString> folders;
    for (const Opened &opened : std::as_const(m_opened)) {
        const QFileInfo file(QFile::decodeName(opened.file));
        if (!file.exists())
            folders.insert(file.path());
    }
    watchExactly(*m_changes, m_changes->directories(), std::move(folders));
}

QStringList DrawableFonts::openFile(const QString &path, QString *why)
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return QStringList();
    };
    if (!m_home.isOpen() && !openHome())
        return refuse(QStringLiteral("there is no folder to read it into"));
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // Decided by the file's type before it is opened: a named pipe would wait
    // for a writer, a folder or a huge file is no font.
    struct stat info
    {
    };
    if (::stat(file.constData(), &info) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISDIR(info.st_mode))
        return refuse(QStringLiteral("it is a folder, not a font file"));
    if (!S_ISREG(info.st_mode))
        return refuse(QStringLiteral("it is not a regular file"));
    if (info.st_size == 0)
        return refuse(QStringLiteral("the file is empty"));
    if (info.st_size > KeptFolder::largestCopy)
        return refuse(QStringLiteral("the file is too large for a font"));
    const QByteArray identity = folderNameFor(0, file);
    const QByteArray name = openedCopyName(identity, file);
    // Drawn from a copy, like every file somebody may write: the file itself
    // may be rewritten while it is shown.
    const QByteArray copy = m_home.snapshot(name, file);
    if (copy.isEmpty())
        return refuse(QStringLiteral("the file could not be read whole"));
    const QStringList families = familiesIn(copy);
    if (families.isEmpty()) {
        m_home.removeSnapshot(name);
        return refuse(QStringLiteral("it is not a font file that can be read"));
    }
    // The same file opened again is the one entry, drawn as it is now.
    const auto same =
        std::find_if(m_opened.begin(), m_opened.end(), [&](const Opened &opened) { return opened.file == file; });
    if (same != m_opened.end() && same->copy == copy)
        return families;
    if (same != m_opened.end())
        *same = {file, identity, copy, families};
    else
        m_opened.append({file, identity, copy, families});
    // Watched from now on, like the shown family's files; the copy it
    // replaced goes.
    if (m_config)
        fillDrawableFonts(Linking::ShownOnly);
    reloadQtFontDatabase();
    return families;
}

// An opened file written again (in place, slowly, or with its old size and
// modification time) is copied again, once fontconfig finds a font in it: a
// file not whole yet, or gone, leaves the copy before drawn.
bool DrawableFonts::retakeChangedOpenedFiles(bool *familiesChanged)
{
    bool changed = false;
    for (Opened &opened : m_opened) {
        const QByteArray identity = folderNameFor(0, opened.file);
        if (identity.isEmpty() || identity == opened.identity)
            continue;
        const QByteArray name = openedCopyName(identity, opened.file);
        const QByteArray copy = m_home.snapshot(name, opened.file);
        if (copy.isEmpty())
            continue;
        const QStringList families = familiesIn(copy);
        if (families.isEmpty()) {
            m_home.removeSnapshot(name);
            continue;
        }
        if (families != opened.families)
            *familiesChanged = true;
        opened = {opened.file, identity, copy, families};
        changed = true;
    }
    return changed;
}

QStringList DrawableFonts::openedFamilies() const
{
    QStringList families;
    for (const Opened &opened : m_opened) {
        for (const QString &family : opened.families) {
            if (!families.contains(family))
                families.append(family);
        }
    }
    return families;
}

void DrawableFonts::redrawChangedFiles()
{
    bool familiesChanged = false;
    const bool opened = retakeChangedOpenedFiles(&familiesChanged);
    // Filling also lets go of the copies no longer drawn.
    const bool filled = m_config && fillDrawableFonts(Linking::Prune);
    if (opened || filled)
        reloadQtFontDatabase();
    if (familiesChanged && m_openedFamiliesChanged)
        m_openedFamiliesChanged();
}

void DrawableFonts::prepare()
{
    if (m_config)
        return;
    FcConfig *all = m_installed.config();
    indexInstalledFonts(false);
    if (!useRulesConfig())
        return;
    findCoveringFonts(all);
    // An earlier run may have left caches of folders that went since.
    if (!fillDrawableFonts(Linking::Add))
        removeStaleCaches();
    // Qt may have read the fonts of the full configuration already.
    reloadQtFontDatabase();
}

void DrawableFonts::refresh()
{
    if (!m_config) {
        prepare();
        return;
    }
    FcConfig *all = m_installed.config();
    const bool covered = indexInstalledFonts(true);
    const bool sameRules = rulesKey() == m_rulesRead;
    if (!sameRules && !useRulesConfig())
        return;
    if (!sameRules || !covered)
        findCoveringFonts(all);
    // New rules can change how the same fonts are drawn.
    if (fillDrawableFonts(Linking::Prune) || !sameRules)
        reloadQtFontDatabase();
}

void DrawableFonts::keep(const QStringList &families)
{
    bool changed = false;
    for (const QString &family : families) {
        const QByteArray name = family.toUtf8();
        if (!name.isEmpty() && !m_kept.contains(name)) {
            m_kept.append(name);
            changed = true;
        }
    }
    if (changed && m_config && fillDrawableFonts(Linking::Add))
        reloadQtFontDatabase();
}

void DrawableFonts::show(const QString &family)
{
    // A kept family is drawable anyway; the one shown before may stay.
    if (!m_indexed)
        indexInstalledFonts(false);
    QByteArray name = family.toUtf8();
    if (facesOf(name).isEmpty()) {
        const QByteArray installed = installedFamilyName(family).toUtf8();
        if (!facesOf(installed).isEmpty())
            name = installed;
    }
    if (m_kept.contains(name))
        return;
    // The same family again is read again when one of its files was replaced.
    if (name == m_shown && identityOf(m_shownSources) == m_sourceIdentity)
        return;
    m_shown = name;
    if (m_config && fillDrawableFonts(m_pruned ? Linking::ShownOnly : Linking::Prune))
        reloadQtFontDatabase();
}

} // namespace orvane

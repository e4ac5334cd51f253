#include "FontconfigSetup.h"

#include "RefreshFont.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QHash>
#include <QList>
#include <QSet>

#include <sys/stat.h>

namespace orvane {

namespace {

FcConfig *installed = nullptr;

// What Qt is allowed to see, and what it is built from. The patterns are the
// installed configuration's own, valid until it is reloaded.
struct DrawableFonts
{
    // fontconfig's current configuration: the machine's rules, no fonts of its own.
    FcConfig *config = nullptr;
    QByteArray rulesRead;
    // Every character some installed font has, and the fonts that cover them.
    FcCharSet *everyCharacter = nullptr;
    QList<QByteArray> coveringFaces;
    QSet<QByteArray> coveringFiles;
    QList<FcPattern *> covering;
    // Each installed font under every family name it carries.
    QHash<QByteArray, QList<FcPattern *>> byFamily;
    bool indexed = false;
    QSet<QByteArray> kept;
    QByteArray shown;
};

DrawableFonts drawable;

QByteArray xmlEscaped(const QByteArray &text)
{
    QByteArray escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

QByteArray faceKey(FcPattern *pattern)
{
    FcChar8 *file = nullptr;
    int index = 0;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file)
        return QByteArray();
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    return QByteArray(reinterpret_cast<const char *>(file)) + '\0' + QByteArray::number(index);
}

QByteArray stringOf(FcPattern *pattern, const char *object)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(value));
}

// The same face of the same file under the same names. (FcPatternEqual
// cannot compare patterns that come from two different caches.)
bool sameFace(FcPattern *a, FcPattern *b)
{
    return faceKey(a) == faceKey(b) && stringOf(a, FC_FAMILY) == stringOf(b, FC_FAMILY)
        && stringOf(a, FC_STYLE) == stringOf(b, FC_STYLE);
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
        struct stat info {};
        fingerprint += reinterpret_cast<const char *>(file);
        if (::stat(reinterpret_cast<const char *>(file), &info) == 0) {
            fingerprint += '\0' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
                + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + '.' + QByteArray::number(qint64(info.st_size));
        }
        fingerprint += '\n';
    }
    FcStrListDone(files);
    return fingerprint;
}

// The machine's configuration with every font folder's fonts turned away:
// the fonts are ours to hand in, and nothing is rescanned behind our back.
FcConfig *createRulesConfig()
{
    FcChar8 *mainFile = FcConfigFilename(nullptr);
    if (!mainFile)
        return nullptr;
    QByteArray xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n<include ignore_missing=\"no\">";
    xml += xmlEscaped(reinterpret_cast<const char *>(mainFile));
    FcStrFree(mainFile);
    xml += "</include>\n<selectfont><rejectfont><glob>*</glob></rejectfont></selectfont>\n"
           "<config><rescan><int>0</int></rescan></config>\n</fontconfig>\n";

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
    drawable.rulesRead = rulesFingerprint(installed);
    return true;
}

// The fonts that, in the order the default face falls back on them, each
// add characters that the ones before lack.
void findCoveringFonts(FcConfig *from)
{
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
    FcFontSet *sorted = FcFontSort(from, pattern, FcTrue, &drawable.everyCharacter, &result);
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
    drawable.byFamily.clear();
    drawable.covering.clear();
    drawable.indexed = true;
    FcFontSet *fonts = FcConfigGetFonts(installedFontsConfig(), FcSetSystem);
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
            && drawable.coveringFiles.contains(QByteArray::fromRawData(reinterpret_cast<const char *>(file),
                                                                       qsizetype(qstrlen(reinterpret_cast<const char *>(file)))))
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
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char *>(refreshFontData),
                                                    sizeof refreshFontData);
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id >= 0)
        QFontDatabase::removeApplicationFont(id);
}

// Hands fontconfig's current configuration exactly the fonts Qt may see.
// Returns whether they differ from what it held: only then must Qt re-read.
bool fillDrawableFonts()
{
    FcFontSet *target = FcConfigGetFonts(drawable.config, FcSetSystem);
    if (!target)
        return false;
    if (!drawable.indexed)
        indexInstalledFonts(false);

    QList<FcPattern *> fonts;
    QSet<FcPattern *> added;
    const auto add = [&](FcPattern *font) {
        if (!added.contains(font)) {
            added.insert(font);
            fonts.append(font);
        }
    };
    for (FcPattern *font : std::as_const(drawable.covering))
        add(font);
    for (const QByteArray &family : std::as_const(drawable.kept)) {
        for (FcPattern *font : drawable.byFamily.value(family))
            add(font);
    }
    if (!drawable.shown.isEmpty()) {
        for (FcPattern *font : drawable.byFamily.value(drawable.shown))
            add(font);
    }

    // After a font change most patterns are new copies of the same fonts.
    bool changed = fonts.size() != target->nfont;
    for (qsizetype i = 0; !changed && i < fonts.size(); ++i)
        changed = fonts.at(i) != target->fonts[i] && !sameFace(fonts.at(i), target->fonts[i]);

    for (int i = 0; i < target->nfont; ++i)
        FcPatternDestroy(target->fonts[i]);
    target->nfont = 0;
    for (FcPattern *font : std::as_const(fonts)) {
        FcPatternReference(font);
        if (!FcFontSetAdd(target, font))
            FcPatternDestroy(font);
    }
    return changed;
}

} // namespace

FcConfig *installedFontsConfig()
{
    if (!installed) {
        FcInit();
        installed = FcConfigReference(nullptr);
    }
    return installed;
}

void reloadInstalledFontsConfig()
{
    // FcConfigUptoDate compares whole seconds and misses a font copied in the
    // same second as the last scan, so always re-read.
    FcConfig *fresh = FcInitLoadConfigAndFonts();
    if (!fresh)
        return;
    // The index points into the old configuration; the fonts Qt may see stay
    // referenced by the current one until refreshDrawableFonts() replaces them.
    drawable.byFamily.clear();
    drawable.covering.clear();
    drawable.indexed = false;
    if (installed)
        FcConfigDestroy(installed);
    installed = fresh;
    if (!drawable.config)
        FcConfigSetCurrent(installed);
}

void prepareFontDatabase()
{
    if (drawable.config)
        return;
    FcConfig *all = installedFontsConfig();
    if (!useRulesConfig())
        return;
    findCoveringFonts(all);
    fillDrawableFonts();
    // Qt may have read the fonts of the full configuration already.
    reloadQtFontDatabase();
}

void refreshDrawableFonts()
{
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
    if (fillDrawableFonts() || !sameRules)
        reloadQtFontDatabase();
}

void keepFamiliesDrawable(const QStringList &families)
{
    bool changed = false;
    for (const QString &family : families) {
        const QByteArray name = family.toUtf8();
        if (!name.isEmpty() && !drawable.kept.contains(name)) {
            drawable.kept.insert(name);
            changed = true;
        }
    }
    if (changed && drawable.config && fillDrawableFonts())
        reloadQtFontDatabase();
}

void showFamily(const QString &family)
{
    // A kept family is drawable anyway; the one shown before may stay.
    const QByteArray name = family.toUtf8();
    if (name == drawable.shown || drawable.kept.contains(name))
        return;
    drawable.shown = name;
    if (drawable.config && fillDrawableFonts())
        reloadQtFontDatabase();
}

} // namespace orvane

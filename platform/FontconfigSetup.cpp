#include "FontconfigSetup.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QSet>

namespace orvane {

namespace {

FcConfig *installed = nullptr;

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

// The files of the fonts that, together, cover what the default face lacks:
// fallback glyphs come from these.
QList<QByteArray> coveringFontFiles(FcConfig *config)
{
    QList<QByteArray> files;
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>("sans-serif"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet *sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted)
        return files;
    QSet<QByteArray> seen;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcChar8 *file = nullptr;
        if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        const QByteArray path(reinterpret_cast<const char *>(file));
        if (!seen.contains(path)) {
            seen.insert(path);
            files.append(path);
        }
    }
    FcFontSetDestroy(sorted);
    return files;
}

FcConfig *createRenderConfig(FcConfig *from)
{
    const QList<QByteArray> files = coveringFontFiles(from);
    if (files.isEmpty())
        return nullptr;
    FcChar8 *mainFile = FcConfigFilename(nullptr);
    if (!mainFile)
        return nullptr;
    QByteArray xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n<include ignore_missing=\"no\">";
    xml += xmlEscaped(reinterpret_cast<const char *>(mainFile));
    FcStrFree(mainFile);
    xml += "</include>\n<selectfont>\n<acceptfont>\n";
    for (const QByteArray &file : files)
        xml += "<glob>" + xmlEscaped(file) + "</glob>\n";
    xml += "</acceptfont>\n<rejectfont><glob>*</glob></rejectfont>\n</selectfont>\n</fontconfig>\n";

    FcConfig *config = FcConfigCreate();
    if (!config)
        return nullptr;
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8 *>(xml.constData()), FcFalse)
        || !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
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
    FcInitReinitialize();
    if (installed)
        FcConfigDestroy(installed);
    installed = FcConfigReference(nullptr);
}

void prepareFontDatabase()
{
    FcConfig *all = installedFontsConfig();
    if (FcConfigGetCurrent() != all)
        FcConfigSetCurrent(all);
    QFontDatabase::families();
    if (FcConfig *render = createRenderConfig(all)) {
        FcConfigSetCurrent(render);
        FcConfigDestroy(render);
    }
}

} // namespace orvane

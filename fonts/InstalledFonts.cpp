// SPDX-License-Identifier: MIT
#include "InstalledFonts.h"

#include "FontRescanReport.h"
#include "MappedFontGuard.h"

#include <QFile>
#include <QList>
#include <QSet>

#include <sys/stat.h>

namespace orvane {

namespace {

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

QByteArray faceKey(FcPattern *font)
{
    return QByteArray::fromStdString(rescanreport::faceKey(font));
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

InstalledFonts::InstalledFonts()
{
    // Like every fontconfig program at start, but a folder whose cache is out
    // of date is never read here, and nothing waits for the rescan program:
    // the fonts of the folders with valid caches come now, the others once
    // FontChangeWatcher's first rescan has read them. (Until then the rules
    // that turn fonts away by their path are not applied to them.)
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        config = FcConfigCreate();
    QStringList dirs;
    if (!readValidCaches(config, dirs)) {
        FcFontSet *partial = FcFontSetCreate();
        dirs.clear();
        readValidCaches(config, dirs, partial);
        replace(config, partial, dirs);
        m_partial = true;
        return;
    }
    // Every cache is valid: fontconfig's own load reads caches only.
    if (!FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        config = FcConfigCreate();
    }
    replace(config, nullptr, fcStrList(FcConfigGetFontDirs(config)));
}

InstalledFonts::~InstalledFonts()
{
    if (m_fromCaches)
        FcFontSetDestroy(m_fromCaches);
    if (m_config)
        FcConfigDestroy(m_config);
}

FcFontSet *InstalledFonts::fonts() const
{
    if (m_fromCaches)
        return m_fromCaches;
    return m_config ? FcConfigGetFonts(m_config, FcSetSystem) : nullptr;
}

QStringList InstalledFonts::configFiles() const
{
    return fcStrList(FcConfigGetConfigFiles(m_config));
}

void InstalledFonts::replace(FcConfig *config, FcFontSet *fromCaches, const QStringList &dirs)
{
    if (m_fromCaches)
        FcFontSetDestroy(m_fromCaches);
    if (m_config)
        FcConfigDestroy(m_config);
    m_config = config;
    m_fromCaches = fromCaches;
    m_dirs = dirs;
    guardMappedFonts(dirs);
}

bool InstalledFonts::takeReport(const QByteArray &report)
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
    replace(config, fonts, dirs);
    m_partial = false;
    return true;
}

} // namespace orvane

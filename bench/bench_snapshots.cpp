// SPDX-License-Identifier: MIT
// What drawing from copies costs. Every font file the user (or anyone but
// root) may write is drawn from a copy in the kept folder: the covering and
// kept fonts from the start, the shown family's files at each selection.
// Prints the room the kept folder takes after the start and while families
// are selected one after another, and the time a selection takes next to the
// part of it that copying and checking the shown family's files costs.
//
//   FONTCONFIG_FILE=... bench_snapshots [SELECTIONS]
//
// The font set is the one FONTCONFIG_FILE names (run-benchmarks.sh's
// generated families lie in a folder of the user's own, so they are drawn
// from copies). The kept folder goes into a runtime folder of its own.
#include "Application.h"
#include "DrawableFonts.h"
#include "FaceEntries.h"
#include "FontResolver.h"
#include "KeptFolder.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"

#include <fontconfig/fontconfig.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/stat.h>

namespace {

struct Room
{
    qint64 onDiskKiB = 0;
    int files = 0;
};

// What the regular files under folder take on disk (a copy shared with its
// source by a reflink counts in full here).
Room roomOf(const QString &folder)
{
    Room room;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(it.next()).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
            room.onDiskKiB += qint64(info.st_blocks) / 2;
            ++room.files;
        }
    }
    return room;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir runtime;
    if (!runtime.isValid())
        return 1;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    orvane::Application application(argc, argv);
    const int selections = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;

    QElapsedTimer clock;
    clock.start();
    const auto fonts = orvane::startProgramFonts();
    orvane::resolveApplicationFont();
    const double startMs = clock.nsecsElapsed() / 1e6;
    const QString kept = fonts->drawable().keptFolderPath();
    const Room linked = roomOf(kept + QStringLiteral("/fonts"));
    const qsizetype folders = QDir(kept + QStringLiteral("/fonts")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    const Room caches = roomOf(kept + QStringLiteral("/cache"));

    // Each entry's files, as the drawable fonts find them.
    QHash<QByteArray, QList<QByteArray>> filesOf;
    if (FcFontSet *set = orvane::installedFonts()) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8 *file = nullptr;
            const QByteArray entry = orvane::faceEntryName(set->fonts[i]);
            if (!entry.isEmpty() && FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file) {
                QList<QByteArray> &files = filesOf[entry];
                const QByteArray path(reinterpret_cast<const char *>(file));
                if (!files.contains(path))
                    files.append(path);
            }
        }
    }

    // Families spread over the list, then the ones whose files take the
    // most room (over 100 KiB; fonts as shipped, not the generated ones).
    const QStringList families = orvane::screenFonts().names();
    const int step = std::max(1, int(families.size()) / selections);
    QStringList shown;
    for (int i = 1; i < families.size() && shown.size() < selections; i += step)
        shown.append(families.at(i));
    const qsizetype spread = shown.size();
    QList<QPair<qint64, QString>> bySize;
    for (const QString &family : families) {
        qint64 size = 0;
        for (const QByteArray &file : filesOf.value(family.toUtf8()))
            size += QFileInfo(QFile::decodeName(file)).size();
        if (size > 100 * 1024)
            bySize.append({size, family});
    }
    std::sort(bySize.begin(), bySize.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    qint64 largeBytes = 0;
    for (qsizetype i = 0; i < bySize.size() && i < 50; ++i) {
        shown.append(bySize.at(i).second);
        largeBytes += bySize.at(i).first;
    }

    std::vector<double> selectMs, copyMs;
    Room largest;
    QTemporaryDir scratch(runtime.filePath(QStringLiteral("scratch-XXXXXX")));
    int copied = 0;
    for (const QString &family : std::as_const(shown)) {
        clock.start();
        orvane::showFamily(family);
        QFont font(orvane::DrawableFonts::drawableFamilyName(family));
        volatile int advance = QFontMetrics(font).horizontalAdvance(QStringLiteral("Sample 0123"));
        (void)advance;
        selectMs.push_back(clock.nsecsElapsed() / 1e6);

        // The same copies and checks again, alone: read whole into a new
        // file in the same runtime folder, and asked for its faces.
        clock.start();
        for (const QByteArray &file : filesOf.value(family.toUtf8())) {
            if (file.startsWith("/usr/"))
                continue;
            const QByteArray copy = QFile::encodeName(scratch.filePath(QString::number(copied++)));
            if (orvane::KeptFolder::copyWholeFile(file, copy)) {
                if (FcFontSet *faces = FcFontSetCreate()) {
                    int count = 0;
                    FcFreeTypeQueryAll(reinterpret_cast<const FcChar8 *>(copy.constData()), ~0u, nullptr, &count,
                                       faces);
                    FcFontSetDestroy(faces);
                }
                QFile::remove(QFile::decodeName(copy));
            }
        }
        copyMs.push_back(clock.nsecsElapsed() / 1e6);
        const Room now = roomOf(kept + QStringLiteral("/snapshots"));
        if (now.onDiskKiB > largest.onDiskKiB)
            largest = now;
    }
    const Room snapshots = roomOf(kept + QStringLiteral("/snapshots"));

    std::printf("families %lld\n", qlonglong(families.size()));
    std::printf("start_ms %.1f\n", startMs);
    std::printf("kept_fonts_folders %lld\n", qlonglong(folders));
    std::printf("kept_fonts_copies_kib %lld\nkept_fonts_copies %d\n", linked.onDiskKiB, linked.files);
    std::printf("kept_cache_kib %lld\n", caches.onDiskKiB);
    const std::vector<double> spreadSelect(selectMs.begin(), selectMs.begin() + spread);
    const std::vector<double> spreadCopy(copyMs.begin(), copyMs.begin() + spread);
    const std::vector<double> largeSelect(selectMs.begin() + spread, selectMs.end());
    const std::vector<double> largeCopy(copyMs.begin() + spread, copyMs.end());
    std::printf("selections %lld\n", qlonglong(spread));
    std::printf("select_median_ms %.3f\nselect_p99_ms %.3f\n", quantile(spreadSelect, 0.5),
                quantile(spreadSelect, 0.99));
    std::printf("copy_check_median_ms %.3f\ncopy_check_p99_ms %.3f\n", quantile(spreadCopy, 0.5),
                quantile(spreadCopy, 0.99));
    std::printf("large_families %zu\nlarge_family_kib %lld\n", largeSelect.size(),
                largeSelect.empty() ? 0LL : qlonglong(largeBytes / 1024 / qint64(largeSelect.size())));
    std::printf("large_select_median_ms %.3f\nlarge_copy_check_median_ms %.3f\n", quantile(largeSelect, 0.5),
                quantile(largeCopy, 0.5));
    std::printf("snapshots_largest_kib %lld\nsnapshots_largest_files %d\n", largest.onDiskKiB, largest.files);
    std::printf("snapshots_after_kib %lld\nsnapshots_after_files %d\n", snapshots.onDiskKiB, snapshots.files);
    return 0;
}

// SPDX-License-Identifier: MIT
// orvane-font-rescan: brings fontconfig's caches up to date, in a process of
// its own, for the font browser.
//
// Reading a font folder whose caches are out of date opens every font in it
// through a memory map: a font rewritten in place while it is read kills the
// reader with SIGBUS, and a named pipe among the fonts blocks it for good. So
// the browser never reads a folder itself; this program does, and the browser
// then reads only the caches written here (which fontconfig replaces whole,
// never rewrites in place). What the caches cannot tell it, this program
// writes to its standard output, as FontRescanReport.h describes.
//
// It ends itself after a time limit given as its only argument (seconds), and
// when the browser that started it ends.
//
// A named pipe among the fonts (or a link to one) would block fontconfig's
// scan in open() until someone opens it for writing. While the scan runs, a
// watch thread looks through the font folders every 10 ms and holds every pipe
// it finds open for reading and writing: the scan's open() then returns, finds
// an empty file, which is no font, and goes on. (A pipe made and removed again between two
// looks can still hold the scan until the time limit.)
#include "FontRescanReport.h"

#include <fontconfig/fontconfig.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void field(const char *text)
{
    std::fwrite(text, 1, std::strlen(text) + 1, stdout);
}

using namespace orvane::rescanreport;

std::string folderOf(FcPattern *font)
{
    FcChar8 *file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
        return std::string();
    std::string path(reinterpret_cast<const char *>(file));
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

using FileId = std::pair<dev_t, ino_t>;

// Holds every pipe in the folders open for reading and writing (which never
// blocks and writes nothing): an open() of it for reading then returns at
// once, and a reader that was already waiting there is let go. A link to a
// pipe is followed, as fontconfig follows it.
void holdPipes(const std::vector<std::string> &dirs, std::set<FileId> &held, std::vector<int> &fds)
{
    for (const std::string &dir : dirs) {
        DIR *listing = opendir(dir.c_str());
        if (!listing)
            continue;
        while (dirent *entry = readdir(listing)) {
            if (entry->d_type != DT_FIFO && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                continue;
            const std::string path = dir + '/' + entry->d_name;
            struct stat info
            {
            };
            if (stat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode) || held.count({info.st_dev, info.st_ino}))
                continue;
            const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                held.insert({info.st_dev, info.st_ino});
                fds.push_back(fd);
            }
        }
        closedir(listing);
    }
}

// The folders and every folder below them, through links as fontconfig
// goes, each once however many ways lead to it.
std::vector<std::string> foldersBelow(const std::vector<std::string> &configured)
{
    std::vector<std::string> dirs;
    std::set<FileId> seen;
    std::vector<std::string> pending(configured.rbegin(), configured.rend());
    while (!pending.empty() && dirs.size() < 10000) {
        std::string dir = std::move(pending.back());
        pending.pop_back();
        struct stat info
        {
        };
        if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !seen.insert({info.st_dev, info.st_ino}).second)
            continue;
        if (DIR *listing = opendir(dir.c_str())) {
            while (dirent *entry = readdir(listing)) {
                if ((entry->d_type == DT_DIR || entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                    && std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    pending.push_back(dir + '/' + entry->d_name);
            }
            closedir(listing);
        }
        dirs.push_back(std::move(dir));
    }
    return dirs;
}

std::vector<std::string> folderList(FcStrList *list)
{
    std::vector<std::string> dirs;
    while (FcChar8 *dir = list ? FcStrListNext(list) : nullptr)
        dirs.emplace_back(reinterpret_cast<const char *>(dir));
    if (list)
        FcStrListDone(list);
    return dirs;
}

} // namespace

int main(int argc, char *argv[])
{
    // Nobody is left to read the answer once the browser is gone.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 1;
    const int limit = argc > 1 ? std::atoi(argv[1]) : 0;
    alarm(limit > 0 ? unsigned(limit) : 60u);
    // Under SOURCE_DATE_EPOCH (a packager's shell, a package build) fontconfig
    // writes caches without the folder's nanoseconds, and no reader ever takes
    // them as up to date: every start would read every folder again.
    unsetenv("SOURCE_DATE_EPOCH");

    // The folders as configured; subfolders are found during the scan, so
    // their parents are looked through recursively for pipes.
    FcConfig *rules = FcInitLoadConfig();
    const std::vector<std::string> configured =
        rules ? folderList(FcConfigGetFontDirs(rules)) : std::vector<std::string>();
    if (rules)
        FcConfigDestroy(rules);
    std::mutex lock;
    std::condition_variable done;
    bool scanning = true;
    std::set<FileId> held;
    std::vector<int> fds;
    std::thread pipeWatch([&] {
        std::unique_lock<std::mutex> guard(lock);
        while (scanning) {
            holdPipes(foldersBelow(configured), held, fds);
            done.wait_for(guard, std::chrono::milliseconds(10), [&] { return !scanning; });
        }
    });

    FcConfig *config = FcInitLoadConfigAndFonts();
    {
        const std::lock_guard<std::mutex> guard(lock);
        scanning = false;
    }
    done.notify_all();
    pipeWatch.join();
    for (int fd : fds)
        close(fd);
    if (!config)
        return 1;
    FcFontSet *fonts = FcConfigGetFonts(config, FcSetSystem);
    std::set<std::string> accepted;
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i)
            accepted.insert(faceKey(fonts->fonts[i]));
    }

    std::set<std::string> uncached;
    FcStrList *dirs = FcConfigGetFontDirs(config);
    while (FcChar8 *dir = dirs ? FcStrListNext(dirs) : nullptr) {
        const char *name = reinterpret_cast<const char *>(dir);
        std::fputc(folderRecord, stdout);
        field(name);
        FcCache *cache = FcDirCacheLoad(dir, config, nullptr);
        if (!cache) {
            uncached.insert(name);
            std::fputc(uncachedRecord, stdout);
            field(name);
            continue;
        }
        FcFontSet *cached = FcCacheCopySet(cache);
        for (int i = 0; cached && i < cached->nfont; ++i) {
            const std::string key = faceKey(cached->fonts[i]);
            if (!key.empty() && !accepted.count(key)) {
                std::fputc(rejectedRecord, stdout);
                std::fwrite(key.c_str(), 1, key.size() + 1, stdout);
            }
        }
        if (cached)
            FcFontSetDestroy(cached);
        FcDirCacheUnload(cache);
    }
    if (dirs)
        FcStrListDone(dirs);

    for (int i = 0; fonts && !uncached.empty() && i < fonts->nfont; ++i) {
        if (!uncached.count(folderOf(fonts->fonts[i])))
            continue;
        if (FcChar8 *text = FcNameUnparse(fonts->fonts[i])) {
            std::fputc(patternRecord, stdout);
            field(reinterpret_cast<const char *>(text));
            FcStrFree(text);
        }
    }
    FcConfigDestroy(config);
    FcFini();
    return std::fflush(stdout) == 0 ? 0 : 1;
}

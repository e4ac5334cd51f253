// SPDX-License-Identifier: MIT
#include "MappedFontGuard.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace orvane {

namespace {

// The folders, each ending in '/', separated by NUL bytes. Two copies, so
// that the handler always reads a whole one while the other is written.
constexpr size_t folderBytes = 64 * 1024;
char folders[2][folderBytes];
std::atomic<int> currentFolders{-1};

struct sigaction previousAction;
bool installed = false;
std::atomic<int> pagesReplaced{0};
// The handler tells the GUI thread through this pipe that a face is damaged.
int wakePipe[2] = {-1, -1};

// Ranges the handler filled with zeros, to be mapped from their files again
// once those are whole: FreeType then reads the font as it is now.
struct ZeroedRange
{
    uintptr_t start;
    uintptr_t end;
    uint64_t offset;
    char path[1024];
};
constexpr int maxZeroed = 64;
ZeroedRange zeroed[maxZeroed];
std::atomic<int> zeroedCount{0};
constexpr char zeroSourceName[] = "orvane-cut-short-font";
// Read before the handler exists: sysconf() is not promised to be safe in one.
uintptr_t pageSize = 4096;

bool startsWithFolder(const char *path)
{
    const int which = currentFolders.load(std::memory_order_acquire);
    if (which < 0)
        return false;
    for (const char *folder = folders[which]; *folder; folder += std::strlen(folder) + 1) {
        if (std::strncmp(path, folder, std::strlen(folder)) == 0)
            return true;
    }
    return false;
}

uintptr_t hexValue(const char *&at)
{
    uintptr_t value = 0;
    for (;; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9')
            value = value * 16 + uintptr_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + uintptr_t(c - 'a' + 10);
        else
            return value;
    }
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
// Whether it maps address read-only from a file in one of the folders.
bool lineCoversFont(const char *line, uintptr_t address, uintptr_t &start, uintptr_t &end, uint64_t &offset,
                    const char *&path)
{
    const char *at = line;
    start = hexValue(at);
    if (*at++ != '-')
        return false;
    end = hexValue(at);
    if (address < start || address >= end || *at++ != ' ')
        return false;
    // FreeType maps fonts for reading only, privately.
    if (std::strncmp(at, "r--p ", 5) != 0)
        return false;
    at += 5;
    offset = hexValue(at);
    path = std::strchr(at, '/');
    return path && startsWithFolder(path);
}

// Async-signal-safe: plain system calls and static buffers only.
bool findFontMapping(uintptr_t address, uintptr_t &start, uintptr_t &end, uint64_t &offset, char *pathOut,
                     size_t pathSize)
{
    static char buffer[16 * 1024];
    static char line[8 * 1024];
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t used = 0;
    bool found = false;
    ssize_t got = 0;
    while (!found && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < got && !found; ++i) {
            if (buffer[i] != '\n') {
                if (used + 1 < sizeof line)
                    line[used++] = buffer[i];
                continue;
            }
            line[used] = '\0';
            const char *path = nullptr;
            found = lineCoversFont(line, address, start, end, offset, path);
            if (found) {
                size_t length = std::strlen(path);
                if (length >= pathSize)
                    length = pathSize - 1;
                std::memcpy(pathOut, path, length);
                pathOut[length] = '\0';
            }
            used = 0;
        }
    }
    ::close(fd);
    return found;
}

void onSigbus(int signal, siginfo_t *info, void *context)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    uintptr_t start = 0;
    uintptr_t end = 0;
    uint64_t offset = 0;
    static char path[sizeof(ZeroedRange::path)];
    if (info->si_code == BUS_ADRERR && findFontMapping(address, start, end, offset, path, sizeof path)) {
        const uintptr_t from = address & ~(pageSize - 1);
        // Zeros from the faulting page to the end of the mapping: the access
        // is made again on return and finds them. They come from a memory
        // file of our own, so that the range can be told from any other
        // mapping later.
        void *zeros = MAP_FAILED;
        const int fd = ::memfd_create(zeroSourceName, MFD_CLOEXEC);
        if (fd >= 0 && ::ftruncate(fd, off_t(end - from)) == 0)
            zeros = ::mmap(reinterpret_cast<void *>(from), end - from, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
        if (fd >= 0)
            ::close(fd);
        const bool marked = zeros != MAP_FAILED;
        if (!marked)
            zeros = ::mmap(reinterpret_cast<void *>(from), end - from, PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            const int slot = zeroedCount.load(std::memory_order_relaxed);
            if (marked && slot < maxZeroed) {
                zeroed[slot].start = from;
                zeroed[slot].end = end;
                zeroed[slot].offset = offset + (from - start);
                std::memcpy(zeroed[slot].path, path, sizeof path);
                zeroedCount.store(slot + 1, std::memory_order_release);
            }
            pagesReplaced.fetch_add(1, std::memory_order_relaxed);
            if (wakePipe[1] >= 0) {
                const char byte = 1;
                [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
            }
            return;
        }
    }
    // Not ours: whoever handled it before, or the default end.
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction) {
            previousAction.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    ::signal(SIGBUS, SIG_DFL);
    ::raise(SIGBUS);
}

// Back to the file, as FreeType mapped it. Pages still past the file's end
// fault again and are filled with zeros again.
// Whether [start, end) is still exactly one of the ranges of zeros: FreeType
// may have closed the face since, and the addresses may belong to someone else.
bool stillZeroed(const QByteArray &maps, uintptr_t start, uintptr_t end)
{
    for (const QByteArray &line : maps.split('\n')) {
        bool ok = false;
        const QList<QByteArray> bounds = line.left(line.indexOf(' ')).split('-');
        if (bounds.size() != 2 || bounds.at(0).toULongLong(&ok, 16) != start || !ok
            || bounds.at(1).toULongLong(&ok, 16) != end || !ok)
            continue;
        return line.contains(QByteArray("/memfd:") + zeroSourceName);
    }
    return false;
}

void mapZeroedRangesAgain()
{
    const int count = zeroedCount.exchange(0, std::memory_order_acquire);
    if (count == 0)
        return;
    QFile mapsFile(QStringLiteral("/proc/self/maps"));
    if (!mapsFile.open(QIODevice::ReadOnly))
        return;
    const QByteArray maps = mapsFile.readAll();
    for (int i = 0; i < count; ++i) {
        const ZeroedRange &range = zeroed[i];
        if (!stillZeroed(maps, range.start, range.end))
            continue;
        // A file replaced meanwhile is no longer the one the face was read from.
        if (std::strstr(range.path, " (deleted)"))
            continue;
        const int fd = ::open(range.path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::mmap(reinterpret_cast<void *>(range.start), range.end - range.start, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd,
               off_t(range.offset));
        ::close(fd);
    }
}

} // namespace

void guardMappedFonts(const QStringList &fontDirs)
{
    const int next = currentFolders.load() == 0 ? 1 : 0;
    char *out = folders[next];
    size_t used = 0;
    const auto add = [&](const QString &dir) {
        QByteArray folder = QFile::encodeName(dir);
        if (folder.isEmpty())
            return;
        if (!folder.endsWith('/'))
            folder += '/';
        if (used + size_t(folder.size()) + 2 > folderBytes)
            return;
        std::memcpy(out + used, folder.constData(), size_t(folder.size()) + 1);
        used += size_t(folder.size()) + 1;
    };
    for (const QString &dir : fontDirs) {
        add(dir);
        // The kernel names mapped files by their real path.
        const QString real = QFileInfo(dir).canonicalFilePath();
        if (!real.isEmpty() && real != dir)
            add(real);
    }
    out[used] = '\0';
    currentFolders.store(next, std::memory_order_release);

    if (!installed) {
        installed = true;
        pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        // A face with zeros for pages is opened afresh once its file has had
        // a moment to be written whole again.
        if (::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) == 0 && QCoreApplication::instance()) {
            auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
            auto *settle = new QTimer(notifier);
            settle->setSingleShot(true);
            settle->setInterval(1000);
            QObject::connect(settle, &QTimer::timeout, notifier, &mapZeroedRangesAgain);
            QObject::connect(notifier, &QSocketNotifier::activated, settle, [settle] {
                char bytes[64];
                while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
                }
                settle->start();
            });
        }
        struct sigaction action
        {
        };
        action.sa_sigaction = onSigbus;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction);
    }
}

int mappedFontPagesReplaced()
{
    return pagesReplaced.load();
}

} // namespace orvane

// SPDX-License-Identifier: MIT
#include "MappedFontGuard.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The handler runs on whichever thread touched the page (SIGBUS from a memory
// access goes to the thread that made it), possibly on several threads at
// once. So it keeps nothing of its own between calls but lock-free atomics,
// and works in buffers on its own stack. It assumes that no other thread
// unmaps or replaces the faulting range while it looks: FreeType's mappings
// belong to one face, Qt keeps a face per thread, and this thread's face
// cannot be closed while the thread is held in the handler.
//
// It makes only system calls, through glibc's thin wrappers. POSIX lists
// open(), read(), write(), close(), fstat(), signal() and raise() as safe in a
// handler; these are not on its list:
// - reading /proc/self/maps, and /proc/self/map_files: files of Linux's, read
//   with the listed calls. The kernel builds the text under the address
//   space's lock, which the interrupted code cannot hold: the fault released
//   it before the signal was delivered.
// - mmap() with MAP_FIXED over the faulting range. glibc's mmap() is the bare
//   system call: no lock, no allocation, nothing the interrupted code may be
//   in the middle of. The kernel replaces the range under the same lock as
//   for any other mmap().
// There is no system call that says which file backs an address: the maps
// file is the one way open to every user (/proc/self/map_files can be opened
// by privileged processes only, and gives no offsets). Its text grows with
// the number of mappings, but it is read only on a SIGBUS, once for each
// range that is then filled, and reading stops at the faulting address.

namespace orvane {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<uintptr_t>::is_always_lock_free,
              "the handler needs lock-free atomics");

struct sigaction previousAction;
bool installed = false;
// Read before the handler exists: sysconf() is not promised to be safe in one.
uintptr_t pageSize = 4096;
// The handler tells the GUI thread through this pipe that a face read zeros.
int wakePipe[2] = {-1, -1};
std::atomic<int> pagesReplaced{0};
// A faulting page whose file had grown back by the time the handler looked
// (written whole again meanwhile), and how often in a row: the access is made
// again, but a page that keeps faulting with its file long enough is not a
// cut-short font's.
std::atomic<uintptr_t> retriedPage{0};
std::atomic<int> retries{0};
constexpr int maxRetries = 3;

QPointer<MappedFontGuard> guard;

// One line of /proc/self/maps: "start-end perms offset major:minor inode   path".
struct Mapping
{
    uintptr_t start = 0;
    uintptr_t end = 0;
    bool readOnlyPrivate = false;
    uint64_t offset = 0;
    unsigned devMajor = 0;
    unsigned devMinor = 0;
    uint64_t inode = 0;
    char path[PATH_MAX] = {};
};

uint64_t numberAt(const char *&at, unsigned base)
{
    uint64_t value = 0;
    for (;; ++at) {
        const char c = *at;
        unsigned digit = base;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        if (digit >= base)
            return value;
        value = value * base + digit;
    }
}

bool skip(const char *&at, char expected)
{
    if (*at != expected)
        return false;
    ++at;
    return true;
}

bool parseMapping(const char *line, Mapping &mapping)
{
    const char *at = line;
    mapping.start = uintptr_t(numberAt(at, 16));
    if (!skip(at, '-'))
        return false;
    mapping.end = uintptr_t(numberAt(at, 16));
    if (!skip(at, ' ') || !at[0] || !at[1] || !at[2] || !at[3])
        return false;
    // FreeType maps a font for reading only, privately.
    mapping.readOnlyPrivate = at[0] == 'r' && at[1] == '-' && at[2] == '-' && at[3] == 'p';
    at += 4;
    if (!skip(at, ' '))
        return false;
    mapping.offset = numberAt(at, 16);
    if (!skip(at, ' '))
        return false;
    mapping.devMajor = unsigned(numberAt(at, 16));
    if (!skip(at, ':'))
        return false;
    mapping.devMinor = unsigned(numberAt(at, 16));
    if (!skip(at, ' '))
        return false;
    mapping.inode = numberAt(at, 10);
    while (*at == ' ')
        ++at;
    size_t length = 0;
    while (at[length] && length + 1 < sizeof mapping.path) {
        mapping.path[length] = at[length];
        ++length;
    }
    mapping.path[length] = '\0';
    // A file removed or replaced since it was mapped; the inode says whether
    // the path still leads to it.
    constexpr char deleted[] = " (deleted)";
    constexpr size_t deletedLength = sizeof deleted - 1;
    if (length >= deletedLength) {
        size_t i = 0;
        while (i < deletedLength && mapping.path[length - deletedLength + i] == deleted[i])
            ++i;
        if (i == deletedLength)
            mapping.path[length - deletedLength] = '\0';
    }
    return true;
}

// The mapping that holds address, from /proc/self/maps, which lists the
// mappings in the order of their addresses.
bool findMapping(uintptr_t address, Mapping &mapping)
{
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char chunk[2048];
    char line[PATH_MAX + 128];
    size_t used = 0;
    bool found = false;
    bool past = false;
    while (!found && !past) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got && !found && !past; ++i) {
            if (chunk[i] != '\n') {
                if (used + 1 < sizeof line)
                    line[used++] = chunk[i];
                continue;
            }
            line[used] = '\0';
            used = 0;
            if (!parseMapping(line, mapping))
                continue;
            found = address >= mapping.start && address < mapping.end;
            past = mapping.start > address;
        }
    }
    ::close(fd);
    return found;
}

// The size the mapped file has now; -1 where that cannot be told: through
// its path while that still leads to the very file, else through the
// kernel's own link to the mapping (which only privileged processes may open).
off_t mappedFileSize(const Mapping &mapping)
{
    const auto sizeThrough = [&mapping](const char *path) -> off_t {
        // Not blocking: a named pipe may have been put where the font was.
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return -1;
        struct stat info
        {
        };
        const bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && uint64_t(info.st_ino) == mapping.inode
                          && major(info.st_dev) == mapping.devMajor && minor(info.st_dev) == mapping.devMinor;
        ::close(fd);
        return same ? info.st_size : -1;
    };
    if (mapping.path[0] == '/') {
        const off_t size = sizeThrough(mapping.path);
        if (size >= 0)
            return size;
    }
    char link[64] = "/proc/self/map_files/";
    size_t at = 21;
    const auto hex = [&](uintptr_t value) {
        char digits[2 * sizeof value];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value);
        while (count)
            link[at++] = digits[--count];
    };
    hex(mapping.start);
    link[at++] = '-';
    hex(mapping.end);
    link[at] = '\0';
    return sizeThrough(link);
}

enum class Verdict { NotOurs, Replaced, TryAgain };

Verdict handleFault(uintptr_t address)
{
    Mapping mapping;
    if (!findMapping(address, mapping) || !mapping.readOnlyPrivate || mapping.inode == 0)
        return Verdict::NotOurs;
    const uintptr_t page = address & ~(pageSize - 1);
    const uint64_t placeInFile = mapping.offset + (page - mapping.start);
    const off_t size = mappedFileSize(mapping);
    if (size < 0)
        return Verdict::NotOurs;
    if (uint64_t(size) > placeInFile) {
        // Written again since the fault: the access may well succeed now.
        if (retriedPage.exchange(page) != page)
            retries.store(0);
        return retries.fetch_add(1) < maxRetries ? Verdict::TryAgain : Verdict::NotOurs;
    }
    // Zeros from the faulting page to the end of the mapping: every page
    // there is past the file's end. The access is made again on return and
    // finds them; they go when FreeType unmaps the face.
    const void *zeros = ::mmap(reinterpret_cast<void *>(page), mapping.end - page, PROT_READ,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    return zeros == MAP_FAILED ? Verdict::NotOurs : Verdict::Replaced;
}

void onSigbus(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    const Verdict verdict =
        info->si_code == BUS_ADRERR ? handleFault(reinterpret_cast<uintptr_t>(info->si_addr)) : Verdict::NotOurs;
    if (verdict == Verdict::Replaced) {
        retriedPage.store(0);
        pagesReplaced.fetch_add(1, std::memory_order_relaxed);
        if (wakePipe[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
        }
    }
    if (verdict != Verdict::NotOurs) {
        errno = savedErrno;
        return;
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

} // namespace

MappedFontGuard::MappedFontGuard(QObject *parent)
    : QObject(parent)
{
    if (wakePipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        // However many pages were filled since, the faces are opened once.
        Q_EMIT fontCutShort();
    });
}

MappedFontGuard *MappedFontGuard::install()
{
    if (!installed) {
        installed = true;
        pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        if (::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
            wakePipe[0] = wakePipe[1] = -1;
        struct sigaction action
        {
        };
        action.sa_sigaction = onSigbus;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction);
    }
    if (!guard && QCoreApplication::instance())
        guard = new MappedFontGuard(QCoreApplication::instance());
    return guard;
}

void guardMappedFonts(const QStringList &)
{
    MappedFontGuard::install();
}

int mappedFontPagesReplaced()
{
    return pagesReplaced.load();
}

} // namespace orvane

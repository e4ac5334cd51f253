// SPDX-License-Identifier: MIT
#include "MemoryStatus.h"

#include "TextFormats.h"

#include <QByteArrayView>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orvane {

namespace {

constexpr quint64 KiB = 1024;

// The value of a "Key:   1234 kB" line. A number too big for a byte count is junk.
quint64 fieldKiB(QByteArrayView text, QByteArrayView key)
{
    qsizetype at = 0;
    while (at < text.size() && !text.sliced(at).startsWith(key)) {
        at = text.indexOf('\n', at);
        if (at < 0)
            return 0;
        ++at;
    }
    at += key.size();
    while (at < text.size() && (text.at(at) == ' ' || text.at(at) == '\t'))
        ++at;
    constexpr quint64 maxKiB = ~quint64(0) / KiB;
    quint64 value = 0;
    const qsizetype digitsStart = at;
    for (; at < text.size() && text.at(at) >= '0' && text.at(at) <= '9'; ++at) {
        const quint64 digit = quint64(text.at(at) - '0');
        if (value > (maxKiB - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return at > digitsStart ? value : 0;
}

bool startsWithDigit(QByteArrayView text)
{
    return !text.isEmpty() && text.front() >= '0' && text.front() <= '9';
}

// The first field of /proc/self/statm: the process's size in pages.
quint64 statmSize(QByteArrayView text)
{
    static const quint64 pageSize = quint64(::sysconf(_SC_PAGESIZE));
    quint64 pages = 0;
    qsizetype at = 0;
    for (; at < text.size() && text.at(at) >= '0' && text.at(at) <= '9'; ++at) {
        const quint64 digit = quint64(text.at(at) - '0');
        if (pages > (~quint64(0) / pageSize - digit) / 10)
            return 0;
        pages = pages * 10 + digit;
    }
    if (at < text.size() && text.at(at) != ' ' && text.at(at) != '\n')
        return 0;
    return pages * pageSize;
}

// What the process could map with no RLIMIT_AS: the kernel's default user address space.
constexpr quint64 userAddressSpace()
{
#if defined(__x86_64__) && !defined(__ILP32__)
    return quint64(1) << 47;
#elif defined(__aarch64__) && !defined(__ILP32__)
    return quint64(1) << 48;
#else
    return sizeof(void *) >= 8 ? quint64(1) << 47 : quint64(3) << 30;
#endif
}

bool isUnlimited(quint64 limit)
{
    return limit == 0 || limit == quint64(RLIM_INFINITY) || limit == ~quint64(0);
}

// Reads at most size bytes from the start of an open /proc file, dropping a line cut
// short by the buffer's end so that no field is read from half a number. Reading from
// offset 0 again makes the kernel regenerate the text, so the file stays open.
qsizetype readProcFile(int fd, char *buffer, qsizetype size)
{
    if (fd < 0)
        return 0;
    qsizetype total = 0;
    while (total < size) {
        const ssize_t n = ::pread(fd, buffer + total, size_t(size - total), off_t(total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
        // A /proc file hands over all it has in one read when the buffer can
        // take it: a short read is the end, and asking again is a wasted call.
        if (n < ssize_t(size - (total - n)))
            break;
    }
    if (total == size) {
        while (total > 0 && buffer[total - 1] != '\n')
            --total;
    }
    return total;
}

QString megabytes(quint64 bytes)
{
    return formatRoundedOrBlank(double(bytes) / 1024.0 / 1024.0);
}

} // namespace

MemoryStatus parseMemoryStatus(const QByteArray &procMeminfo, const QByteArray &procSelfStatus,
                               quint64 addressSpaceLimit)
{
    MemoryStatus s;
    s.totalPhys = fieldKiB(procMeminfo, "MemTotal:") * KiB;
    s.availPhys = fieldKiB(procMeminfo, "MemAvailable:") * KiB;
    s.totalVirtual = isUnlimited(addressSpaceLimit) ? userAddressSpace() : qMin(addressSpaceLimit, userAddressSpace());
    const quint64 used =
        startsWithDigit(procSelfStatus) ? statmSize(procSelfStatus) : fieldKiB(procSelfStatus, "VmSize:") * KiB;
    s.availVirtual = used < s.totalVirtual ? s.totalVirtual - used : 0;
    return s;
}

MemoryStatus readMemoryStatus()
{
    // Opening the files again on every tick costs about as much as reading them.
    // The kernel writes statm's few numbers at a fraction of what the whole
    // status text costs it; status is there for a kernel without statm.
    static const int meminfoFd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    static const int statmFd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    static const int statusFd = statmFd >= 0 ? statmFd : ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    // Groups: comes before VmSize in /proc/self/status and can be long.
    char meminfo[4096];
    char status[16384];
    const qsizetype meminfoSize = readProcFile(meminfoFd, meminfo, sizeof meminfo);
    const qsizetype statusSize = readProcFile(statusFd, status, sizeof status);
    rlimit limit{};
    const quint64 addressSpaceLimit = ::getrlimit(RLIMIT_AS, &limit) == 0 ? quint64(limit.rlim_cur) : 0;
    return parseMemoryStatus(QByteArray::fromRawData(meminfo, meminfoSize), QByteArray::fromRawData(status, statusSize),
                             addressSpaceLimit);
}

QString physicalMemoryLine(const MemoryStatus &s)
{
    return QStringLiteral("Available Physical Memory : ") + megabytes(s.availPhys) + u'/' + megabytes(s.totalPhys)
           + QStringLiteral(" MB");
}

QString virtualMemoryLine(const MemoryStatus &s)
{
    return QStringLiteral("Available Virual Memory : ") + megabytes(s.availVirtual) + u'/' + megabytes(s.totalVirtual)
           + QStringLiteral(" MB");
}

} // namespace orvane

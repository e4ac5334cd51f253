// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace orvane {

// Byte counts for the About window's memory readout. "Virtual" is the process's user
// address space: its size and the part of it the process has not mapped yet.
struct MemoryStatus
{
    quint64 totalPhys = 0;
    quint64 availPhys = 0;
    quint64 totalVirtual = 0;
    quint64 availVirtual = 0;

    friend bool operator==(const MemoryStatus &a, const MemoryStatus &b)
    {
        return a.totalPhys == b.totalPhys && a.availPhys == b.availPhys && a.totalVirtual == b.totalVirtual
               && a.availVirtual == b.availVirtual;
    }
    friend bool operator!=(const MemoryStatus &a, const MemoryStatus &b) { return !(a == b); }
};

// procMeminfo is the text of /proc/meminfo (MemTotal, MemAvailable), procSelfStatus that
// of /proc/self/status (VmSize) or of /proc/self/statm (its first field, in pages). addressSpaceLimit is RLIMIT_AS in
// bytes; 0 or RLIM_INFINITY means no limit, and the architecture's user address space is the total. Missing or
// unreadable fields count as 0.
MemoryStatus parseMemoryStatus(const QByteArray &procMeminfo, const QByteArray &procSelfStatus,
                               quint64 addressSpaceLimit);

// Reads the live figures. Called from a 10 ms timer while the About window is shown, so it
// does no heap allocation: two small /proc reads into stack buffers and one getrlimit.
MemoryStatus readMemoryStatus();

QString physicalMemoryLine(const MemoryStatus &s);
QString virtualMemoryLine(const MemoryStatus &s);

} // namespace orvane

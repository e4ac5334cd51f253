// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

namespace orvane {

// How long a device, pipe or socket has to take the list before the save gives up.
constexpr int fontListTimeLimitMs = 5000;

// A file size limit, or a pipe whose reader goes away, would otherwise end the
// process in the middle of a save instead of letting it report the failure.
// Called once at start-up, before any other thread runs.
void ignoreWriteSignals();

// Writes one name per line, each line ended by CR LF, in the system's 8-bit
// encoding, to the file the path names (through symbolic links).
//
// A regular file that only this user could have made is replaced atomically
// (written beside it, then renamed over it; mode, owner and group kept), so a
// failure or a kill leaves the previous file whole. Where a rename would
// change whose file it is (other hard links, a folder this user cannot write,
// another owner or group) it is written in place, its room reserved first;
// devices, pipes and sockets are written as they are, within the time limit.
// A replacing file gets the old one's access control list, extended attributes
// and attribute flags; where it cannot, the file is written in place. A file
// this user may not write is refused, and so is one the system would not let
// a program create over (another user's file in a sticky folder, under
// fs.protected_regular or fs.protected_fifos). Failures throw
// std::runtime_error with the message the user sees.
void writeFontList(const QString &path, const QStringList &names);

// The same on a thread of its own, while this thread's event loop goes on
// with everything but the user's input: the windows paint, the timers run and
// a termination signal is seen. A failure is thrown here, and so is a thread
// that cannot be started (with the system's reason in the create error's
// words). Returns false at once, the save left to finish on its own, where
// the event loop is told to quit meanwhile (the program is ending).
bool writeFontListAside(const QString &path, const QStringList &names);

// Returns once no save is writing a file, or once the time limit of the one
// that is has passed: the program ending meanwhile would leave a file written
// in place half old, half new. A device, pipe or socket is not waited for.
// Only async-signal-safe calls, for a signal handler; exit() waits on its own.
void waitForFileBeingSaved();

// 0 where this process can still open `count` descriptors, else why not.
// Qt ends the program when a thread it starts cannot have one of its own.
int descriptorsToSpare(int count);

// Where the path leads once symbolic links are followed as open() follows
// them: at most 40, and by the kernel's rule for links in sticky folders
// (fs.protected_symlinks), so that a link another user plants while the save
// runs is refused as open() would refuse it. The file there need not exist.
// 0 or an errno.
int followLinks(QByteArray &path);

// The bytes of such a file. A line break inside a name would split it into
// two lines, so each one becomes a space.
QByteArray fontListBytes(const QStringList &names);

} // namespace orvane

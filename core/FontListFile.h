// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

namespace orvane {

// Writes one name per line, each line ended by CR LF, in the system's 8-bit
// encoding, to the file the path names (through symbolic links).
//
// A regular file that only this user could have made is replaced atomically
// (written beside it, then renamed over it; mode, owner and group kept), so a
// failure or a kill leaves the previous file whole. Where a rename would
// change whose file it is (other hard links, a folder this user cannot write,
// another owner or group) it is written in place, its room reserved first;
// devices, pipes and sockets are written as they are. A file this user may
// not write is refused. Failures throw std::runtime_error with the message
// the user sees.
void writeFontList(const QString &path, const QStringList &names);

// The bytes of such a file. A line break inside a name would split it into
// two lines, so each one becomes a space.
QByteArray fontListBytes(const QStringList &names);

} // namespace orvane

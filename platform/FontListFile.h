#pragma once

#include <QStringList>

namespace orvane {

// Writes one name per line, each line ended by CR LF, in the system's 8-bit
// encoding. The file is replaced atomically: on any failure the previous file
// is untouched and nothing half-written is left behind. Failures throw
// std::runtime_error with the message the user sees.
void writeFontList(const QString &path, const QStringList &names);

// The bytes of such a file. A line break inside a name would split it into
// two lines, so each one becomes a space.
QByteArray fontListBytes(const QStringList &names);

} // namespace orvane

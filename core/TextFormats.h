// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QLocale;
class QTime;

// Texts as the classic run-time library reads and writes them: integers, whole
// numbers, the long time, and the messages of its default error box.
namespace orvane {

// Integer text as the classic run-time library reads it: leading spaces, an optional
// sign, then decimal digits or hexadecimal digits after "$", "x" or "0x", and nothing
// after them. The value must fit a signed 32-bit integer once the sign is applied,
// hexadecimal included ("$80000000" is out of range, "-$80000000" is not).
// On failure *value is left untouched.
bool tryStrToInt(const QString &text, qint32 *value);
qint32 strToIntDef(const QString &text, qint32 fallback);

// A whole number rounded half away from zero, without grouping, and nothing at
// all when the magnitude rounds to zero (the run-time library's "#" pattern).
QString formatRoundedOrBlank(double value);

// The long time format is not the locale's own long format (that one carries a time
// zone and, in some locales, words between the fields). It is rebuilt from what the
// locale says about the time: 12 or 24 hours, a leading zero on the hour, the time
// separator, and whether the AM/PM designator comes first. Minutes and seconds are
// always two digits. Returned as a Qt time format, e.g. "h:mm:ss AP" or "HH:mm:ss".
QString longTimeFormat(const QLocale &locale);

// The time in that format, with ASCII digits and the locale's designator as the
// locale writes it (QLocale::toString would use native digits and force the case).
QString formatLongTime(const QTime &time, const QLocale &locale);

// The default error box ends a message with a full stop unless its last character
// sorts at or before one (so "...)" keeps its parenthesis last).
QString withErrorBoxStop(const QString &message);

// Message of the stream's create error, e.g.
// Cannot create file "/x/Fonts.txt". Permission denied
QString cannotCreateFileMessage(const QString &fullPath, const QString &systemDescription);

} // namespace orvane

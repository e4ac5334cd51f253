// SPDX-License-Identifier: MIT
#include "TextFormats.h"

#include <QList>
#include <QLocale>
#include <QTime>

#include <cmath>

namespace orvane {

namespace {

// Parses integers and builds number, time and error strings. For the time, splitFormat cuts a
// locale's Qt format into fields and literal runs, and timeLayout distils those into a TimeLayout.
// Both longTimeFormat and formatLongTime build from that layout, so the pattern and the clock text
// agree on hour width, separator and designator place. The last locale's layout is kept in static
// storage between formatLongTime calls.
int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (base == 16 && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (base == 16 && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isHexMark(QChar c)
{
    return c == u'x' || c == u'X';
}

// One piece of a Qt date-time format: a run of one ASCII letter, or literal text.
struct FormatItem
{
    QChar field;
    int width = 0;
    QString literal;
};

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Starts at the opening quote and returns the index just past the closing one. A doubled quote
// inside adds one quote and reading goes on, so 'o''clock' yields o'clock. With no closing quote
// the rest of the format is literal and its size is returned, which ends splitFormat's loop.
qsizetype readQuoted(const QString &format, qsizetype i, QString *text)
{
    for (++i; i < format.size(); ++i) {
        if (format.at(i) != u'\'') {
            *text += format.at(i);
        } else if (i + 1 < format.size() && format.at(i + 1) == u'\'') {
            *text += u'\'';
            ++i;
        } else {
            return i + 1;
        }
    }
    return i;
}

// Text next to text is joined into one item, so separatorIn can take the single item after the
// hour as the whole gap.
void appendLiteral(QList<FormatItem> *items, const QString &text)
{
    if (!items->isEmpty() && items->last().field.isNull())
        items->last().literal += text;
    else
        items->append({QChar(), 0, text});
}

QList<FormatItem> splitFormat(const QString &format)
{
    QList<FormatItem> items;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            QString text;
            i = readQuoted(format, i, &text);
            appendLiteral(&items, text);
        } else if (isAsciiLetter(c)) {
            qsizetype end = i;
            while (end < format.size() && format.at(end) == c)
                ++end;
            items.append({c, int(end - i), QString()});
            i = end;
        } else {
            appendLiteral(&items, QString(c));
            ++i;
        }
    }
    return items;
}

qsizetype indexOfField(const QList<FormatItem> &items, QStringView letters)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!items.at(i).field.isNull() && letters.contains(items.at(i).field))
            return i;
    }
    return -1;
}

// longTimeFormat inserts the separator unquoted, where a letter would be read as a field and an
// apostrophe would open a quotation, so both are turned down, along with digits and spaces.
bool isPlainSeparator(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c.isLetterOrNumber() || c.isSpace() || c == u'\'')
            return false;
    }
    return true;
}

// The text between the hour and the minutes, when it is a plain separator
// rather than a word such as the Korean or Thai hour unit.
QString separatorIn(const QString &format)
{
    const QList<FormatItem> items = splitFormat(format);
    const qsizetype hour = indexOfField(items, u"hH");
    if (hour < 0 || hour + 2 >= items.size())
        return QString();
    const FormatItem &between = items.at(hour + 1);
    // "HH:mm" splits into HH, ":" and mm, so ":" qualifies; in "Hmmss" the item after the hour is
    // itself a field.
    if (!between.field.isNull() || items.at(hour + 2).field != u'm')
        return QString();
    return isPlainSeparator(between.literal) ? between.literal : QString();
}

struct TimeLayout
{
    bool twelveHour = false;
    bool hourLeadingZero = true;
    bool designatorFirst = false;
    QString separator = QStringLiteral(":");
};

// "a"/"A" is Qt's AM/PM field; CLDR's day period "B" (zh_TW) reaches Qt 6.4 unconverted
// and would be printed as a literal letter, so it counts as the designator too.
TimeLayout timeLayout(const QLocale &locale)
{
    TimeLayout layout;
    const QList<FormatItem> items = splitFormat(locale.timeFormat(QLocale::LongFormat));
    const qsizetype hour = indexOfField(items, u"hH");
    if (hour < 0)
        return layout;
    // In "h:mm:ss AP" the hour is item 0 and A is item 6: twelve-hour, designator last, and a
    // width of 1 means no leading zero.
    const qsizetype designator = indexOfField(items, u"aAbB");
    layout.twelveHour = designator >= 0;
    layout.designatorFirst = designator >= 0 && designator < hour;
    layout.hourLeadingZero = items.at(hour).width >= 2;
    // The short format is the plainer one: fr_CH's long format is "HH.mm:ss 'h'".
    QString separator = separatorIn(locale.timeFormat(QLocale::ShortFormat));
    if (separator.isEmpty())
        separator = separatorIn(locale.timeFormat(QLocale::LongFormat));
    if (!separator.isEmpty())
        layout.separator = separator;
    return layout;
}

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

QString withDesignator(const TimeLayout &layout, const QString &time, const QString &designator)
{
    if (!layout.twelveHour)
        return time;
    return layout.designatorFirst ? designator + u' ' + time : time + u' ' + designator;
}

} // namespace

bool tryStrToInt(const QString &text, qint32 *value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i) == u' ')
        ++i;
    const bool negative = i < n && text.at(i) == u'-';
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+'))
        ++i;
    int base = 10;
    if (i < n && (text.at(i) == u'$' || isHexMark(text.at(i)))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && isHexMark(text.at(i + 1))) {
        base = 16;
        i += 2;
    }
    // Nothing follows the sign or prefix: "", "-", "$" and "0x" all fail here, while a lone "0"
    // goes on as decimal.
    if (i == n)
        return false;
    // Checked after every digit, so the magnitude never gets near the 64-bit limit.
    const quint64 limit = negative ? 2147483648u : 2147483647u;
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text.at(i), base);
        if (digit < 0)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            return false;
    }
    // Negated in 64 bits because 2147483648, allowed after a minus, has no positive qint32;
    // "-$80000000" becomes -2147483648, which fits.
    const qint64 signedValue = negative ? -qint64(magnitude) : qint64(magnitude);
    if (value)
        *value = qint32(signedValue);
    return true;
}

qint32 strToIntDef(const QString &text, qint32 fallback)
{
    qint32 value = fallback;
    return tryStrToInt(text, &value) ? value : fallback;
}

QString formatRoundedOrBlank(double value)
{
    // std::round rounds halves away from zero and, unlike floor(x + 0.5), does not
    // turn 0.49999999999999994 into 1.
    const double magnitude = std::round(std::fabs(value));
    // The negated test makes NaN, which compares false with everything, blank too. 0.4 rounds to 0
    // and is blank; 0.5 rounds to 1 and is shown.
    if (!(magnitude >= 1.0))
        return QString();
    // Converting a double of 2^64 or more to quint64 is undefined, so such values are printed from
    // the double itself.
    const QString digits =
        magnitude < 18446744073709551616.0 ? QString::number(quint64(magnitude)) : QString::number(magnitude, 'f', 0);
    return value < 0 ? u'-' + digits : digits;
}

QString longTimeFormat(const QLocale &locale)
{
    const TimeLayout layout = timeLayout(locale);
    QString hour = layout.twelveHour ? QStringLiteral("h") : QStringLiteral("H");
    if (layout.hourLeadingZero)
        hour += hour;
    const QString time = hour + layout.separator + QStringLiteral("mm") + layout.separator + QStringLiteral("ss");
    return withDesignator(layout, time, QStringLiteral("AP"));
}

QString formatLongTime(const QTime &time, const QLocale &locale)
{
    if (!time.isValid())
        return QString();
    // The clock asks a hundred times a second; the locale's layout only
    // changes with the locale.
    static QLocale cachedLocale = QLocale::c();
    // Computed for the same locale that cachedLocale starts with, so the pair agrees from the
    // first call. Both change together without a lock, so calls must not overlap between threads.
    static TimeLayout cachedLayout = timeLayout(cachedLocale);
    if (!(locale == cachedLocale)) {
        cachedLocale = locale;
        cachedLayout = timeLayout(locale);
    }
    const TimeLayout &layout = cachedLayout;
    int hour = time.hour();
    // Hours 0 and 12 both show as 12, and 13 as 1. A 24-hour layout stops at the first operand and
    // leaves the hour alone. Because hour is reduced here, the designator is chosen from
    // time.hour() instead.
    if (layout.twelveHour && (hour %= 12) == 0)
        hour = 12;
    const QString hourText = layout.hourLeadingZero ? twoDigits(hour) : QString::number(hour);
    const QString text =
        hourText + layout.separator + twoDigits(time.minute()) + layout.separator + twoDigits(time.second());
    const QString designator = time.hour() < 12 ? locale.amText() : locale.pmText();
    return withDesignator(layout, text, designator);
}

QString withErrorBoxStop(const QString &message)
{
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

QString cannotCreateFileMessage(const QString &fullPath, const QString &systemDescription)
{
    // Trailing blanks, control characters and full stops go, so "Permission denied.\n" ends in
    // "denied" and withErrorBoxStop can add a single stop.
    qsizetype end = systemDescription.size();
    while (end > 0 && (systemDescription.at(end - 1) <= u' ' || systemDescription.at(end - 1) == u'.'))
        --end;
    return QStringLiteral("Cannot create file \"") + fullPath + QStringLiteral("\". ") + systemDescription.left(end);
}

} // namespace orvane

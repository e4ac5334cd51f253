// SPDX-License-Identifier: MIT
#pragma once

// Plain, slow implementations of the integer reading and the catalogue build,
// written from their documented behaviour rather than from the code. The
// random-input test holds the real ones against these.

#include <QCollator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace orvane::reference {

// Leading spaces, an optional sign, "$", "x", "X", "0x" or "0X" for
// hexadecimal, then one or more digits and nothing else; the signed value must
// fit 32 bits.
inline std::optional<qint32> strToInt(const QString &text)
{
    QString rest = text;
    while (rest.startsWith(u' '))
        rest.remove(0, 1);
    bool negative = false;
    if (rest.startsWith(u'-') || rest.startsWith(u'+')) {
        negative = rest.startsWith(u'-');
        rest.remove(0, 1);
    }
    int base = 10;
    if (rest.startsWith(u'$') || rest.startsWith(u'x') || rest.startsWith(u'X')) {
        base = 16;
        rest.remove(0, 1);
    } else if (rest.startsWith(QLatin1String("0x")) || rest.startsWith(QLatin1String("0X"))) {
        base = 16;
        rest.remove(0, 2);
    }
    if (rest.isEmpty())
        return std::nullopt;
    const QString digits = base == 16 ? QStringLiteral("0123456789abcdefABCDEF") : QStringLiteral("0123456789");
    for (QChar c : rest) {
        if (!digits.contains(c))
            return std::nullopt;
    }
    while (rest.size() > 1 && rest.startsWith(u'0'))
        rest.remove(0, 1);
    // More digits than 2^31 has cannot fit, whatever they are.
    if (rest.size() > (base == 16 ? 8 : 10))
        return std::nullopt;
    bool ok = false;
    const qint64 magnitude = qint64(rest.toULongLong(&ok, base));
    if (!ok)
        return std::nullopt;
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < -2147483648LL || value > 2147483647LL)
        return std::nullopt;
    return qint32(value);
}

// "Default" first, every reported name unless it equals (by the collator) the
// last one kept, then a stable sort by the collator's comparison.
inline QStringList catalogue(const QStringList &reported, const QCollator &collator)
{
    QStringList kept{QStringLiteral("Default")};
    for (const QString &name : reported) {
        if (collator.compare(name, kept.last()) != 0)
            kept.append(name);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return kept;
}

} // namespace orvane::reference

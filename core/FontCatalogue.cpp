// SPDX-License-Identifier: MIT
#include "FontCatalogue.h"

#include <QLocale>

#include <algorithm>
#include <vector>

namespace orvane {

FontCatalogue::FontCatalogue(Source source)
    : m_source(std::move(source))
{}

const QStringList &FontCatalogue::names()
{
    if (!m_built) {
        m_names = build(m_source(), defaultCollator());
        m_built = true;
    }
    return m_names;
}

int FontCatalogue::count()
{
    return int(names().size());
}

QString FontCatalogue::at(int index)
{
    const QStringList &list = names();
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

void FontCatalogue::invalidate()
{
    m_built = false;
    m_names.clear();
    m_lookup.clear();
}

bool FontCatalogue::contains(const QString &name)
{
    if (m_lookup.isEmpty()) {
        const QStringList &list = names();
        m_lookup = QSet<QString>(list.cbegin(), list.cend());
    }
    return m_lookup.contains(name);
}

QCollator FontCatalogue::defaultCollator()
{
    // Qt's collator for the C and POSIX locales (Debian's default where no
    // locale is configured) compares code points and its sort keys ignore the
    // case setting: "apple" would land after "Zulu" and "Élan" after both.
    // There the user has chosen no language, so take the neutral order, which
    // is English's (it has no rules of its own beyond the common ones).
    const QLocale user;
    QCollator collator{user.language() == QLocale::C ? QLocale(QLocale::English) : user};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

QStringList FontCatalogue::build(const QStringList &reported, const QCollator &collator)
{
    // One sort key per name serves both steps: neighbours compare equal
    // exactly when their keys do, and sorting by keys saves asking the
    // collator again and again. With 10,000 names the collator is most of the
    // cost, so it is asked once per name.
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(size_t(reported.size()) + 1);
    keys.emplace_back(collator.sortKey(defaultFaceName), -1);
    for (qsizetype i = 0; i < reported.size(); ++i) {
        QCollatorSortKey key = collator.sortKey(reported.at(i));
        if (key.compare(keys.back().first) == 0)
            continue;
        keys.emplace_back(std::move(key), i);
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QStringList sorted;
    sorted.reserve(qsizetype(keys.size()));
    for (const auto &entry : keys)
        sorted.append(entry.second < 0 ? defaultFaceName : reported.at(entry.second));
    return sorted;
}

} // namespace orvane

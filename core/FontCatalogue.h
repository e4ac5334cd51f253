// SPDX-License-Identifier: MIT
#pragma once

#include <QCollator>
#include <QSet>
#include <QStringList>

#include <functional>

namespace orvane {

// The sorted list of installed font families plus "Default", built on first
// request and kept until the installed fonts change.
class FontCatalogue
{
public:
    // Reports every installed family, in the order the font service lists them.
    using Source = std::function<QStringList()>;

    explicit FontCatalogue(Source source);

    int count();
    QString at(int index);
    const QStringList &names();
    // Whether an entry is exactly this name.
    bool contains(const QString &name);

    // The installed set changed: the next request enumerates again.
    void invalidate();
    bool isBuilt() const { return m_built; }

    // "Default" first, then the reported names with neighbours that compare
    // equal dropped, then a stable case-insensitive sort by collation.
    static QStringList build(const QStringList &reported, const QCollator &collator);
    // The user locale's collation, without regard to case; a neutral one
    // where the locale is C or POSIX.
    static QCollator defaultCollator();

private:
    Source m_source;
    QStringList m_names;
    QSet<QString> m_lookup;
    bool m_built = false;
};

inline const QString defaultFaceName = QStringLiteral("Default");

} // namespace orvane

/*
 * Keeps a sorted list of font names that is built on first use and held until invalidate().
 * count(), at() and contains() all get the list through names(), so whichever is called first pays
 * for asking the source and sorting. contains() adds a hash set made from the same list, and
 * invalidate() drops both together, so the two stay in step.
 */
#include "FontCatalogue.h"

#include "FontconfigSetup.h"

#include <fontconfig/fontconfig.h>

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace orvane {

FontCatalogue::FontCatalogue(Source source)
    : m_source(std::move(source))
{
}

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

// A reference handed out by names() still points at m_names, so a caller that holds one across
// this call sees it empty.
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
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits sort as plain characters: "Font 10" comes before "Font 2".
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

QStringList FontCatalogue::build(const QStringList &reported, const QCollator &collator)
{
    QStringList list;
    list.reserve(reported.size() + 1);
    list.append(defaultFaceName);
    for (const QString &name : reported) {
        // Compares with the last kept name only, so a repeat is dropped when it directly follows:
        // "Arial", "arial" leaves one, while "Arial", "Courier", "arial" keeps all three.
        if (collator.compare(name, list.constLast()) == 0)
            continue;
        list.append(name);
    }
    // Sort keys once: comparing 10,000 names through the collator again and
    // again costs far more than building their keys.
    std::vector<std::pair<QCollatorSortKey, int>> keys;
    keys.reserve(size_t(list.size()));
    for (int i = 0; i < list.size(); ++i)
        keys.emplace_back(collator.sortKey(list.at(i)), i);
    // Each key carries its name's index in list. Names with equal keys stay in the order they were
    // reported.
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first) < 0;
    });
    QStringList sorted;
    sorted.reserve(list.size());
    for (const auto &entry : keys)
        sorted.append(list.at(entry.second));
    return sorted;
}

QStringList FontCatalogue::fontconfigFamilies()
{
    QStringList families;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *fonts = FcFontList(installedFontsConfig(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!fonts)
        return families;
    // A family whose files carry different sets of localised names comes back
    // once per set; its own name is the first.
    QSet<QString> seen;
    families.reserve(fonts->nfont);
    seen.reserve(fonts->nfont);
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8 *family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
            continue;
        // The string belongs to the font set, so it is copied here, before the set is destroyed
        // below.
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(family));
        if (name.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        families.append(name);
    }
    FcFontSetDestroy(fonts);
    return families;
}

FontCatalogue &screenFonts()
{
    static FontCatalogue catalogue;
    return catalogue;
}

} // namespace orvane

// SPDX-License-Identifier: MIT
// libFuzzer: the catalogue's de-duplication and sort against the plain
// reference. The input is split at NUL bytes into UTF-8 names, so the fuzzer
// can find case variants, accents, combining marks and control characters.
#include "FontCatalogue.h"
#include "reference.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QCollator &collator()
{
    static const QCollator c = [] {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        return orvane::FontCatalogue::defaultCollator();
    }();
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    QStringList reported;
    // No empty names: fontconfigFamilies() never reports one, and Qt's
    // collator orders "" before names made only of ignorable characters in
    // compare() but not in their sort keys.
    for (const QByteArray &part : QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0')) {
        if (!part.isEmpty())
            reported.append(QString::fromUtf8(part));
    }
    const QStringList built = orvane::FontCatalogue::build(reported, collator());
    const QStringList expected = orvane::reference::catalogue(reported, collator());
    if (built != expected) {
        std::fprintf(stderr, "built    %s\nexpected %s\n",
                     built.join(u'|').toUtf8().toPercentEncoding(" |").constData(),
                     expected.join(u'|').toUtf8().toPercentEncoding(" |").constData());
        std::abort();
    }
    return 0;
}

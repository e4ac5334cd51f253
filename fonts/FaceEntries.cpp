// SPDX-License-Identifier: MIT
#include "FaceEntries.h"

#include <QString>
#include <QStringList>

namespace orvane {

namespace {

QByteArray stringAt(FcPattern *font, const char *object, int index)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(font, object, index, &value) != FcResultMatch || !value)
        return QByteArray();
    const char *text = reinterpret_cast<const char *>(value);
    return QByteArray::fromRawData(text, qsizetype(qstrlen(text)));
}

// fontconfig lists the typographic family (nameID 16) before the legacy one
// (nameID 1), each in every language the name table has it in. The legacy
// family is the last one in the font's language: English where it has it
// (as a system set to English lists it), else that of its first name.
QByteArray legacyFamily(FcPattern *font)
{
    QByteArray language = stringAt(font, FC_FAMILYLANG, 0);
    for (int i = 1; !language.startsWith("en"); ++i) {
        const QByteArray other = stringAt(font, FC_FAMILYLANG, i);
        if (other.isEmpty())
            break;
        if (other == "en" || other.startsWith("en-"))
            language = other;
    }
    QByteArray legacy = stringAt(font, FC_FAMILY, 0);
    if (language.isEmpty())
        return legacy;
    for (int i = 1;; ++i) {
        const QByteArray family = stringAt(font, FC_FAMILY, i);
        if (family.isEmpty())
            break;
        if (stringAt(font, FC_FAMILYLANG, i) == language)
            legacy = family;
    }
    return legacy;
}

// A named instance of a variable font: fontconfig lists each with its own
// index above 0xFFFF, beside the font itself, which is variable.
bool isNamedInstance(FcPattern *font)
{
    int index = 0;
    FcBool variable = FcFalse;
    return FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch && (index >> 16) != 0
           && !(FcPatternGetBool(font, FC_VARIABLE, 0, &variable) == FcResultMatch && variable);
}

// The instance's name without the slope, or empty where what is left is one
// of the styles the family's own entry draws.
QString instanceWeight(FcPattern *font)
{
    const QString style = QString::fromUtf8(stringAt(font, FC_STYLE, 0));
    QStringList words = style.split(u' ', Qt::SkipEmptyParts);
    words.removeIf([](const QString &word) {
        return word.compare(QLatin1String("Italic"), Qt::CaseInsensitive) == 0
               || word.compare(QLatin1String("Oblique"), Qt::CaseInsensitive) == 0;
    });
    const QString weight = words.join(u' ');
    if (weight.compare(QLatin1String("Regular"), Qt::CaseInsensitive) == 0
        || weight.compare(QLatin1String("Bold"), Qt::CaseInsensitive) == 0)
        return QString();
    return weight;
}

QByteArray xmlText(const QByteArray &text)
{
    return QString::fromUtf8(text).toHtmlEscaped().toUtf8();
}

QByteArray stringTest(const char *object, const QByteArray &value)
{
    return "<test name=\"" + QByteArray(object) + "\"><string>" + xmlText(value) + "</string></test>";
}

} // namespace

QByteArray faceEntryName(FcPattern *font)
{
    const QByteArray first = stringAt(font, FC_FAMILY, 0);
    if (first.isEmpty())
        return first;
    const bool instance = isNamedInstance(font);
    // Most fonts have a single name: theirs, without a copy.
    if (!instance && stringAt(font, FC_FAMILY, 1).isEmpty())
        return first;
    const QByteArray legacy = legacyFamily(font);
    if (!instance)
        return QByteArray(legacy.constData(), legacy.size());
    const QString weight = instanceWeight(font);
    if (weight.isEmpty())
        return QByteArray(legacy.constData(), legacy.size());
    return legacy + ' ' + weight.toUtf8();
}

QByteArray faceEntryScanTests(FcPattern *font, const QByteArray &entry)
{
    if (entry.isEmpty() || entry == stringAt(font, FC_FAMILY, 0))
        return QByteArray();
    if (!isNamedInstance(font))
        return stringTest(FC_FAMILY, entry);
    // The instances of all the family's files with this style.
    return stringTest(FC_FAMILY, legacyFamily(font)) + stringTest(FC_STYLE, stringAt(font, FC_STYLE, 0))
           + "<test name=\"variable\"><bool>false</bool></test>"
             "<test name=\"index\" compare=\"more_eq\"><int>65536</int></test>";
}

} // namespace orvane

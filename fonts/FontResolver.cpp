// SPDX-License-Identifier: MIT
#include "FontResolver.h"

#include "FaceEntries.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QWidget>

namespace orvane {

namespace {

QHash<QString, QString> &resolved()
{
    return ProgramFonts::instance().resolvedFamilies();
}

// The layout's sans face is a small bitmap face of another platform that is
// not installed here. fontconfig's general answer for it is often a wider
// face, in which captions overrun their neighbours; a family with its metrics
// (or Arial's, which are close) keeps them in their places.
QString metricTwinFor(const QString &requested)
{
    if (requested.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) != 0)
        return QString();
    static const char *const twins[] = {"Microsoft Sans Serif", "Arial",         "Liberation Sans", "Arimo",
                                        "Nimbus Sans",          "Nimbus Sans L", "Helvetica"};
    for (const char *twin : twins) {
        const QString family = QLatin1String(twin);
        if (screenFonts().contains(family))
            return family;
    }
    return QString();
}

QString fontconfigMatch(const QString &requested)
{
    FcConfig *config = installedFontsConfig();
    FcPattern *pattern = FcPatternCreate();
    if (!requested.isEmpty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(requested.toUtf8().constData()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    // The substitution rules turn the name into a list of families in order
    // of preference; the first installed one is what a full match (which
    // scores every installed font) answers, at a fraction of the cost.
    FcChar8 *candidate = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &candidate) == FcResultMatch; ++i) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(candidate));
        if (name != requested && screenFonts().contains(name)) {
            FcPatternDestroy(pattern);
            return name;
        }
    }

    FcResult result = FcResultNoMatch;
    FcFontSet *fonts = installedFonts();
    FcPattern *match = fonts ? FcFontSetMatch(config, &fonts, 1, pattern, &result) : nullptr;
    FcPatternDestroy(pattern);
    QString family;
    if (match) {
        // The entry the font is listed under, which is also the name the
        // drawable fonts give it to Qt.
        family = QString::fromUtf8(faceEntryName(match));
        FcPatternDestroy(match);
    }
    return family.isEmpty() ? requested : family;
}

} // namespace

QString installedFamilyFor(const QString &requested)
{
    auto it = resolved().constFind(requested);
    if (it != resolved().constEnd())
        return it.value();
    // An installed family is its own answer; only missing ones need a match,
    // which compares against every installed font.
    const bool installed = requested != defaultFaceName && screenFonts().contains(requested);
    QString family = installed ? requested : metricTwinFor(requested);
    if (family.isEmpty())
        family = fontconfigMatch(requested);
    resolved().insert(requested, family);
    return family;
}

QString defaultFaceFamily()
{
    return installedFamilyFor(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
}

QString drawingFamilyFor(const QString &catalogueName)
{
    if (catalogueName.compare(defaultFaceName, Qt::CaseInsensitive) == 0)
        return defaultFaceFamily();
    return DrawableFonts::drawableFamilyName(catalogueName);
}

void resolveApplicationFont()
{
    prepareFontDatabase();
    QFont font = QApplication::font();
    font.setFamily(installedFamilyFor(font.family()));
    keepFamiliesDrawable({font.family()});
    QApplication::setFont(font);
}

void resolveWidgetFonts(QWidget *root)
{
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    QList<QPair<QWidget *, QString>> resolvedWidgets;
    QStringList families;
    for (QWidget *widget : std::as_const(widgets)) {
        const QString requested = widget->property(layoutFamilyProperty).toString();
        if (requested.isEmpty())
            continue;
        const QString family = installedFamilyFor(requested);
        resolvedWidgets.append({widget, family});
        if (!families.contains(family))
            families.append(family);
    }
    // Drawable before any widget measures text in them, and with one re-read
    // of Qt's font list for all of them.
    keepFamiliesDrawable(families);
    for (const auto &[widget, family] : std::as_const(resolvedWidgets)) {
        QFont font = widget->font();
        font.setFamilies({family});
        widget->setFont(font);
    }
}

void clearResolvedFamilies()
{
    resolved().clear();
}

} // namespace orvane

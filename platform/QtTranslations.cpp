// SPDX-License-Identifier: MIT
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvane {

QTranslator *installQtTranslations(const QLocale &locale)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(QCoreApplication::instance());
    // "qt" gathers every Qt module's catalogue; where only some modules'
    // catalogues are installed it does not load, and "qtbase" holds the dialogs.
    for (const QString &catalogue : {QStringLiteral("qt"), QStringLiteral("qtbase")}) {
        if (!translator->load(locale, catalogue, QStringLiteral("_"), folder))
            continue;
        // A right-to-left catalogue would turn the whole application round,
        // and the windows' fixed layout and English texts with it. The
        // direction stays what it was; the dialogs' texts change language.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setLayoutDirection(QGuiApplication::layoutDirection());
        QCoreApplication::installTranslator(translator);
        return translator;
    }
    delete translator;
    return nullptr;
}

} // namespace orvane

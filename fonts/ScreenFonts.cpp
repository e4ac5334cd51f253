// SPDX-License-Identifier: MIT
#include "ScreenFonts.h"

#include "FaceEntries.h"
#include "ProgramFonts.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QSet>

namespace orvane {

QStringList fontconfigFamilies()
{
    // The installed fonts as fontconfig read them, each font under its entry
    // (see FaceEntries.h). Asking FcFontList for the families would build and
    // hash a new pattern per font, which costs several times what this does.
    QStringList families;
    QSet<QByteArray> seen;
    if (FcFontSet *fonts = installedFonts()) {
        families.reserve(fonts->nfont);
        seen.reserve(fonts->nfont);
        for (int i = 0; i < fonts->nfont; ++i) {
            // The installed set owns the text for as long as this runs.
            const QByteArray name = faceEntryName(fonts->fonts[i]);
            if (name.isEmpty() || seen.contains(name))
                continue;
            seen.insert(name);
            families.append(QString::fromUtf8(name));
        }
    }
    // The families of font files opened for this run are in the list too.
    for (const QString &family : openedFontFamilies()) {
        if (!seen.contains(family.toUtf8()))
            families.append(family);
    }
    return families;
}

FontCatalogue &screenFonts()
{
    return ProgramFonts::instance().catalogue();
}

} // namespace orvane

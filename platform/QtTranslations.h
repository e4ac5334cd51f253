// SPDX-License-Identifier: MIT
#pragma once

#include <QLocale>

class QTranslator;

namespace orvane {

// Qt's own texts (the buttons and labels of the save and colour dialogs and of
// message boxes) in the locale's language, from the catalogues Qt installs
// with its translations. The program's own texts stay as they are, since no
// catalogue holds them, and so does the layout direction, whatever the
// language. Returns the installed translator, owned by the application, or
// nullptr when Qt has no catalogue for the language.
QTranslator *installQtTranslations(const QLocale &locale = QLocale::system());

} // namespace orvane

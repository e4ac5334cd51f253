#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace orvane {

// Every family Qt is asked for that is not installed makes it scan all
// installed families on every text layout. With thousands of fonts that is
// the difference between instant and seconds, so each requested name is
// mapped once to the family fontconfig would draw it with.
QString installedFamilyFor(const QString &requested);

// The family "Default" stands for: the platform's general font.
QString defaultFaceFamily();

// The family to draw a catalogue entry with.
QString drawingFamilyFor(const QString &catalogueName);

// Replaces the family of the application font and of every widget below root
// that has a font of its own with the installed family it resolves to.
void resolveWidgetFonts(QWidget *root);
void resolveApplicationFont();

void clearResolvedFamilies();

} // namespace orvane

// SPDX-License-Identifier: MIT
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

// The family to draw a catalogue entry with. Only asks: showFamily() makes it
// drawable.
QString drawingFamilyFor(const QString &catalogueName);

// Layout files name their families in this property rather than in the font,
// so that building the widgets never asks Qt for a family that is missing.
inline constexpr char layoutFamilyProperty[] = "layoutFamily";

// Gives root and every widget below it that names a layout family the
// installed family that name resolves to.
void resolveWidgetFonts(QWidget *root);
// The application's default font, resolved the same way.
void resolveApplicationFont();

void clearResolvedFamilies();

} // namespace orvane

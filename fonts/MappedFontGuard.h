// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QStringList>

namespace orvane {

// FreeType reads the fonts Qt draws with through memory maps of their files.
// A font rewritten in place (what cp does over an existing file) is cut short
// for a moment, and touching a mapped page past its new end raises SIGBUS,
// which would end the program in the middle of drawing. With the guard, such
// a page reads as zeros instead: FreeType finds no glyph there and draws
// nothing. The guard then says so on the GUI thread (fontCutShort()), and the
// owner of the fonts makes Qt open its faces again, from the files as they
// are by then.
//
// Whether a fault is such a page is decided from the mapping and its file
// alone, wherever the file is: a read-only private mapping of a regular file
// that is now shorter than the faulting page's place in it. Faults anywhere
// else go on to whatever handled SIGBUS before.
class MappedFontGuard : public QObject
{
    Q_OBJECT

public:
    // Installs the handler (once) and returns the guard; null while there is
    // no application object yet, though the handler is in place. GUI thread.
    static MappedFontGuard *install();

Q_SIGNALS:
    // A face read past the end of its file, and read zeros there: the faces
    // Qt has open are to be opened again.
    void fontCutShort();

private:
    explicit MappedFontGuard(QObject *parent);
};

// The same as MappedFontGuard::install(); the guard needs no folders.
void guardMappedFonts(const QStringList &fontDirs = {});

// How many times pages of a cut-short font were replaced so far.
int mappedFontPagesReplaced();

} // namespace orvane

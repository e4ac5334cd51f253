// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

class QFontMetrics;

namespace orvane {

// Font names, file names and typed text can look like markup, and Qt's tool
// tips, labels and message boxes render anything that looks like markup as
// rich text, images included. What comes from outside is shown as the
// characters it is made of.

// The text as rich text that displays exactly these characters, on one line
// as a plain tool tip would.
QString plainTextAsRichText(const QString &text);

// The text as the caption of a label that draws "&x" as an accelerator: each
// "&" doubled, so that it is drawn, and read out, as itself.
QString asCaption(const QString &text);

// head + name + tail as one line of text no wider than width in these metrics
// ("&" marking accelerators as a label shows them). The name is what gives
// way: its line breaks become spaces, a name too long is cut short with an
// ellipsis, and a name that carries right-to-left text or direction controls
// is isolated, so that the text around it reads as written whatever the name
// holds. The name's own "&" are shown as they are (see asCaption).
QString lineWithName(const QString &head, const QString &name, const QString &tail, const QFontMetrics &metrics,
                     int width);

// Shows every hint and every message box of the application as plain text.
// Widgets keep their hint text as it is (what accessibility reads); only the
// tool tip on screen is escaped. Message boxes include Qt's own, such as the
// save dialog's question about a file name the user typed. Install it on the
// application object.
class PlainTextPolicy : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace orvane

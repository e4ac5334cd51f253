// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>

namespace orvane {

// Font names, file names and typed text can look like markup, and Qt's tool
// tips, labels and message boxes render anything that looks like markup as
// rich text, images included. What comes from outside is shown as the
// characters it is made of.

// The text as rich text that displays exactly these characters, on one line
// as a plain tool tip would.
QString plainTextAsRichText(const QString &text);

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

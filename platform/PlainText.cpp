// SPDX-License-Identifier: MIT
#include "PlainText.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QMessageBox>
#include <QToolTip>
#include <QWidget>

namespace orvane {

QString plainTextAsRichText(const QString &text)
{
    // Escaping alone is not enough: "&amp;" without any tag would pass for
    // plain text and show the entity. The paragraph makes it rich text always.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

namespace {

QString lineBreaksAsSpaces(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &ch : text) {
        switch (ch.unicode()) {
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case 0x0085: // next line
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
            ch = u' ';
            break;
        default:
            break;
        }
    }
    return text;
}

// Whether the text could reorder what follows it: right-to-left letters and
// numbers, or embeddings, overrides and isolates that it may leave open.
bool carriesDirection(const QString &text)
{
    for (const char32_t code : text.toUcs4()) {
        switch (QChar::direction(code)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

QString asCaption(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString caption = text;
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString lineWithName(const QString &head, const QString &name, const QString &tail, const QFontMetrics &metrics,
                     int width)
{
    constexpr int flags = Qt::TextShowMnemonic | Qt::TextSingleLine;
    const QString oneLine = lineBreaksAsSpaces(name);
    // The isolate closes whatever the name opens: an override left open in
    // it would otherwise turn the rest of the line around.
    const bool isolate = carriesDirection(oneLine);
    int room = width - metrics.size(flags, head + tail).width();
    for (;;) {
        // Cut as the name's own characters, so that no "&&" is cut in two.
        QString shown = asCaption(metrics.elidedText(oneLine, Qt::ElideRight, qMax(room, 0)));
        if (isolate)
            shown = QChar(0x2068) + shown + QChar(0x2069); // first strong isolate ... pop directional isolate
        const QString line = head + shown + tail;
        // Kerning and shaping across the joins may add a pixel or two.
        if (room <= 0 || metrics.size(flags, line).width() <= width)
            return line;
        room -= qMax(1, metrics.averageCharWidth());
    }
}

bool PlainTextPolicy::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ToolTip && type != QEvent::Polish && type != QEvent::Show)
        return false;
    if (!watched->isWidgetType())
        return false;
    if (type != QEvent::ToolTip) {
        // Before the box lays out its text, which is when rich text would
        // load the images it names.
        if (auto *box = qobject_cast<QMessageBox *>(watched); box && box->textFormat() != Qt::PlainText)
            box->setTextFormat(Qt::PlainText);
        return false;
    }
    auto *widget = static_cast<QWidget *>(watched);
    const QString hint = widget->toolTip();
    // A widget without a hint of its own (a list's viewport, an item with its
    // own tip) is left to Qt; the event then travels on to its parent.
    if (hint.isEmpty())
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    QToolTip::showText(help->globalPos(), plainTextAsRichText(hint), widget, QRect(), widget->toolTipDuration());
    return true;
}

} // namespace orvane

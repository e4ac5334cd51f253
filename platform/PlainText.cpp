// SPDX-License-Identifier: MIT
#include "PlainText.h"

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

// SPDX-License-Identifier: MIT
#include "AutoLabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

AutoLabel::AutoLabel(QWidget *parent)
    : QLabel(parent)
{
    // Captions carry font names and typed text: never markup. The accelerator
    // letter is drawn below, not by QLabel.
    setTextFormat(Qt::PlainText);
}

void AutoLabel::setCaption(const QString &caption)
{
    if (caption == text())
        return;
    setText(caption);
    fitToText();
}

QString AutoLabel::displayedText() const
{
    QString shown;
    const QString source = text();
    shown.reserve(source.size());
    for (int i = 0; i < source.size(); ++i) {
        if (source.at(i) == QLatin1Char('&') && i + 1 < source.size())
            ++i;
        shown.append(source.at(i));
    }
    return shown;
}

void AutoLabel::fitToText()
{
    const QSize wanted = sizeHint();
    if (wanted != size())
        resize(wanted);
}

QSize AutoLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QSize text = metrics.size(Qt::TextShowMnemonic, this->text());
    return {text.width(), qMax(text.height(), metrics.height())};
}

QSize AutoLabel::minimumSizeHint() const
{
    return sizeHint();
}

void AutoLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextShowMnemonic | Qt::TextSingleLine,
                          palette(), isEnabled(), text(), foregroundRole());
}

void AutoLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToText();
}

void AutoLabel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void AutoLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void AutoLabel::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

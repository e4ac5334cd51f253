// SPDX-License-Identifier: MIT
#include "AutoLabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

// Keeps the label's size tied to what it draws: a new caption, wrap width or font ends in
// fitToText(), which takes sizeHint() as the size. Wrapped measuring and painting share
// textFlags(), so lines break at the same places in both. A plain setText() goes round
// setCaption() and leaves the size and the accessible name as they were.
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
    // Qt reads a plain-text label's text out as it stands, markers and all.
    // A name given to the label elsewhere is left alone.
    if (accessibleName().isEmpty() || accessibleName() == m_nameFromCaption) {
        m_nameFromCaption = displayedText();
        setAccessibleName(m_nameFromCaption);
    }
    fitToText();
}

QString AutoLabel::displayedText() const
{
    QString shown;
    const QString source = text();
    shown.reserve(source.size());
    for (int i = 0; i < source.size(); ++i) {
        // The character after a marker is taken as it stands: "&Go" gives "Go", "a&&b" gives
        // "a&b", and an ampersand at the very end stays.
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

void AutoLabel::setWrapWidth(int width)
{
    m_wrapWidth = width;
    fitToText();
}

void AutoLabel::setDirectionFromText(bool on)
{
    m_directionFromText = on;
    update();
}

int AutoLabel::textFlags() const
{
    // Zero and negative widths both mean one line.
    return Qt::TextShowMnemonic | (m_wrapWidth > 0 ? Qt::TextWordWrap : Qt::TextSingleLine);
}

QSize AutoLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QSize text = m_wrapWidth > 0 && metrics.horizontalAdvance(this->text()) > m_wrapWidth
                           ? metrics.boundingRect(QRect(0, 0, m_wrapWidth, 0), textFlags(), this->text()).size()
                           : metrics.size(Qt::TextShowMnemonic, this->text());
    // At least one line of the font, so that an empty caption does not flatten the label.
    return {text.width(), qMax(text.height(), metrics.height())};
}

QSize AutoLabel::minimumSizeHint() const
{
    return sizeHint();
}

void AutoLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Only the painter is turned; the widget keeps its own layout direction.
    if (m_directionFromText)
        painter.setLayoutDirection(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | textFlags(), palette(), isEnabled(), text(),
                          foregroundRole());
}

void AutoLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // font() is already the new one when this event arrives.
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

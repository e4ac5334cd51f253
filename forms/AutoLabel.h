// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

// A label that always fits its text, like the labels of the original layout:
// it resizes itself on every change of caption or font, shows "&x" as an
// underlined accelerator letter and "&&" as one ampersand, and keeps mouse
// presses to itself so that the panel beneath it does not start dragging.
class AutoLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AutoLabel(QWidget *parent = nullptr);

    // Setting the caption it already has does nothing at all: the sample
    // update relies on that to cost nothing when nothing changed.
    void setCaption(const QString &caption);
    QString caption() const { return text(); }

    // The text as drawn: accelerator markers removed.
    QString displayedText() const;

    void fitToText();

    // Beyond this width the text goes on in further lines, broken between
    // words; 0 (the default) keeps it on one line however long it is.
    void setWrapWidth(int width);
    int wrapWidth() const { return m_wrapWidth; }

    // Off (the default), the text reads in the window's direction. On, it
    // reads as the box it was typed into shows it: right to left when its
    // first letter belongs to a script written that way.
    void setDirectionFromText(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int textFlags() const;

    int m_wrapWidth = 0;
    bool m_directionFromText = false;
    // The accessible name this label last gave itself from its caption.
    QString m_nameFromCaption;
};

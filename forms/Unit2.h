#pragma once

#include <QWidget>

// The About window.
class Taboutwin1 : public QWidget
{
    Q_OBJECT
public:
    explicit Taboutwin1(QWidget *parent = nullptr);
};

extern Taboutwin1 *aboutwin1;

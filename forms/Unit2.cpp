#include "Unit2.h"

Taboutwin1 *aboutwin1 = nullptr;

Taboutwin1::Taboutwin1(QWidget *parent)
    : QWidget(parent)
{
}

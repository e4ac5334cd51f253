// SPDX-License-Identifier: MIT
#include "AccessibleWindows.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace orvane {

namespace {

QAccessibleInterface *windowInterface(const QString &className, QObject *object)
{
    // Asked once per class from the most derived up: by the time the plain
    // QWidget is reached, no subclass of Qt's has claimed the window.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    // Popups, tool tips and the like keep what Qt makes of them.
    return widget->windowType() == Qt::Window ? new QAccessibleWidget(widget, QAccessible::Window) : nullptr;
}

} // namespace

void installAccessibleWindows()
{
    QAccessible::installFactory(windowInterface);
}

} // namespace orvane

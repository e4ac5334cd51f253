// SPDX-License-Identifier: MIT
#include "DialogFocusReturn.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace orvane {

DialogFocusReturn::DialogFocusReturn(QObject *parent)
    : QObject(parent)
{}

bool DialogFocusReturn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType()) {
        auto *dialog = qobject_cast<QDialog *>(watched);
        QWidget *owner =
            dialog && dialog->isWindow() && dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        // Once the dialog's own hiding is through, and whatever closed it with it.
        if (owner) {
            QMetaObject::invokeMethod(
                this, [guarded = QPointer<QWidget>(owner)] { returnFocus(guarded); }, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

void DialogFocusReturn::returnFocus(QWidget *owner)
{
    // A dialog still open keeps the focus; so does a window the owner handed
    // it to (the About window, while it holds the main window).
    if (QApplication::activeModalWidget())
        return;
    while (owner && !owner->isVisible())
        owner = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
    if (!owner || owner->isMinimized())
        return;
    const QWidget *active = QApplication::activeWindow();
    if (active && active != owner && active->isVisible())
        return;
    owner->activateWindow();
}

} // namespace orvane

// SPDX-License-Identifier: MIT
#include "OwnTitleBar.h"

#include "WindowFrame.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace orvane {

namespace {

class OwnTitleBar : public QWidget
{
public:
    explicit OwnTitleBar(QWidget *window)
        : QWidget(window)
    {
        setObjectName(QStringLiteral("ownTitleBar"));
        setGeometry(0, 0, window->width(), qtWaylandFrame.top());
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != parentWidget())
            return false;
        switch (event->type()) {
        case QEvent::Resize:
            resize(parentWidget()->width(), qtWaylandFrame.top());
            break;
        case QEvent::WindowTitleChange:
        case QEvent::ActivationChange:
            update();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Window));
        // As Qt's title bar does: the window's text colour while it is active,
        // the disabled one while it is not.
        painter.setPen(palette().color(isActiveWindow() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        QFont font = QApplication::font();
        font.setPixelSize(qtWaylandCaptionPixelSize);
        painter.setFont(font);
        // Centred across the whole width, as Qt centres its caption.
        const QRect room = rect().marginsRemoved(QMargins(qtWaylandFrame.left(), 0, qtWaylandFrame.right(), 0));
        const QString caption =
            QFontMetrics(font).elidedText(parentWidget()->windowTitle(), Qt::ElideRight, room.width());
        painter.drawText(room, Qt::AlignCenter | Qt::TextSingleLine, caption);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // The compositor moves the window: a client knows nothing of where its
        // windows are on Wayland.
        QWindow *handle = window()->windowHandle();
        if (event->button() == Qt::LeftButton && handle)
            handle->startSystemMove();
        event->accept();
    }
};

} // namespace

QMargins drawOwnTitleBarOnWayland(QWidget *window)
{
    if (!onWayland())
        return {};
    const QList<QWidget *> controls = window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *control : controls) {
        if (!control->isWindow())
            control->move(control->pos() + QPoint(qtWaylandFrame.left(), qtWaylandFrame.top()));
    }
    window->setWindowFlags(window->windowFlags() | Qt::FramelessWindowHint);
    new OwnTitleBar(window);
    return qtWaylandFrame;
}

} // namespace orvane

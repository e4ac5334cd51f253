// SPDX-License-Identifier: MIT
#include "WindowFrame.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace orvane {

namespace {

// The Motif window-manager hints, as every X11 window manager still reads them.
struct MotifWmHints
{
    uint32_t flags;
    uint32_t functions;
    uint32_t decorations;
    int32_t inputMode;
    uint32_t status;
};

constexpr uint32_t hintsFunctions = 1u << 0;
constexpr uint32_t hintsDecorations = 1u << 1;
constexpr uint32_t functionMove = 1u << 2;
constexpr uint32_t decorBorder = 1u << 1;
constexpr uint32_t decorTitle = 1u << 3;

xcb_connection_t *x11Connection()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

class TransientOnWayland : public QObject
{
public:
    TransientOnWayland(QWidget *window, std::function<QWidget *()> owner)
        : QObject(window)
        , m_owner(std::move(owner))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sent before the native window is shown, which is when the compositor
        // learns of its parent.
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            auto *window = static_cast<QWidget *>(watched);
            QWidget *owner = m_owner();
            if (owner && owner != window && window->windowHandle())
                window->windowHandle()->setTransientParent(owner->window()->windowHandle());
        }
        return false;
    }

private:
    std::function<QWidget *()> m_owner;
};

class ScreenChangeWatch : public QObject
{
public:
    ScreenChangeWatch(QWidget *window, std::function<void()> react)
        : QObject(window)
        , m_react(std::move(react))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ScreenChangeInternal)
            m_react();
        return false;
    }

private:
    std::function<void()> m_react;
};

} // namespace

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void whenScreenChanges(QWidget *window, std::function<void()> react)
{
    new ScreenChangeWatch(window, std::move(react));
}

void keepAboveOnWayland(QWidget *window, std::function<QWidget *()> owner)
{
    if (onWayland())
        new TransientOnWayland(window, std::move(owner));
}

// Qt writes these hints itself, but when a window asks for no buttons at all it
// leaves the functions unset, which means "everything", and window managers then
// draw a close button. So we write them again, allowing moving only. (Openbox
// keeps its close and iconify buttons whatever the hints say; it does drop
// resizing and maximising.)
void removeCaptionButtons(QWidget *window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    static const xcb_atom_t motifHints = internAtom(connection, "_MOTIF_WM_HINTS");
    if (motifHints == XCB_ATOM_NONE)
        return;
    const MotifWmHints hints{hintsFunctions | hintsDecorations, functionMove, decorBorder | decorTitle, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), motifHints, motifHints, 32, 5,
                        &hints);
    xcb_flush(connection);
}

bool isFrameChangeEvent(const QByteArray &eventType, void *message, WId window)
{
    if (eventType != "xcb_generic_event_t" || !message || !window)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
    if (notify->window != xcb_window_t(window))
        return false;
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    static const xcb_atom_t frameExtents = internAtom(connection, "_NET_FRAME_EXTENTS");
    return notify->atom == frameExtents;
}

int captionWidth(const QString &title)
{
    if (onWayland()) {
        // Qt's own title bar: the caption in the application font at 14
        // pixels (measured before in the font as it stands), centred across
        // the whole width and cut short 77 pixels from the right edge, where
        // the three buttons are; the frame adds 3 pixels either side.
        QFont titleFont = QApplication::font();
        const int plain = QFontMetrics(titleFont).horizontalAdvance(title);
        titleFont.setPixelSize(qtWaylandCaptionPixelSize);
        const int drawn = QFontMetrics(titleFont).horizontalAdvance(title);
        return qMax(plain, drawn) + 2 * 77 - qtWaylandFrame.left() - qtWaylandFrame.right() + 4;
    }
    // The theme's title bar font, as Qt knows it.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Buttons are about as wide as the bar is high: the window icon, minimise
    // and close, and as much again for the borders and the padding between.
    const int barHeight = metrics.height() + 8;
    constexpr int buttons = 3;
    return metrics.horizontalAdvance(title) + (buttons + 2) * barHeight;
}

void keepCaptionWhole(QMessageBox *box)
{
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = captionWidth(box->windowTitle()) - margins.left() - margins.right();
    // A row of its own under everything else, as wide as the caption needs.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

QPoint centredFramePosition(const QSize &clientSize, const QMargins &frame, const QRect &area)
{
    const QSize outer = clientSize.grownBy(frame);
    return area.topLeft() + QPoint((area.width() - outer.width()) / 2, (area.height() - outer.height()) / 2);
}

QPoint thirdDownPosition(const QRect &frame, const QRect &client, const QMargins &guess, const QRect &area)
{
    QRect outer = frame;
    QPoint clientOffset;
    if (frame == client) {
        outer = frame.marginsAdded(guess);
        clientOffset = QPoint(guess.left(), guess.top());
    }
    return QPoint(area.x() + (area.width() - outer.width()) / 2 + clientOffset.x(),
                  area.y() + (area.height() - outer.height()) / 3 + clientOffset.y());
}

void placeDialogThirdDown(QWidget *dialog, const QWidget *framedWindow)
{
    const QWidget *active = QApplication::activeWindow();
    const QScreen *screen = active ? active->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect outer = framedWindow->frameGeometry();
    const QRect inner = framedWindow->geometry();
    const QMargins guess(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    dialog->move(thirdDownPosition(dialog->frameGeometry(), dialog->geometry(), guess, screen->geometry()));
}

} // namespace orvane

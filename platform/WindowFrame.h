// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <qwindowdefs.h>

#include <functional>

class QMessageBox;
class QString;
class QWidget;

namespace orvane {

// Whether the program runs on native Wayland, where Qt draws every window's
// title bar itself.
bool onWayland();
// Qt's own title bar there: 30 pixels above the client area and 3 at its
// other sides, the caption in the application font at 14 pixels.
inline constexpr QMargins qtWaylandFrame(3, 30, 3, 3);
inline constexpr int qtWaylandCaptionPixelSize = 14;

// Asks the window manager for a title bar without any buttons: the window can be
// moved, but not closed, minimised, maximised or resized from its frame. Call it
// each time before the window is shown. Does nothing on platforms other than X11.
void removeCaptionButtons(QWidget *window);

// On Wayland a window is kept above another only as its child: the compositor
// stacks a window over the one named its transient parent, and nothing else a
// client asks for keeps it there. So there, each time window is shown, owner()
// (if any) becomes its transient parent. Elsewhere nothing changes: the window
// manager keeps a window marked to stay on top above all others already.
void keepAboveOnWayland(QWidget *window, std::function<QWidget *()> owner);

// Calls react each time window moves to another screen, which may have
// another device pixel ratio (an output of another scale on Wayland).
void whenScreenChanges(QWidget *window, std::function<void()> react);

// Whether a native event (as a native event filter receives it) says that the
// window manager has framed window anew. Qt reports no event of its own for that,
// yet only from then on does frameGeometry() include the title bar.
bool isFrameChangeEvent(const QByteArray &eventType, void *message, WId window);

// The width a window needs for its whole caption in its title bar: the title
// in the title bar's font (drawn bold by most window managers) and room for
// the frame's icon, buttons and borders. On Wayland, the room Qt's own title
// bar needs for it.
int captionWidth(const QString &title);

// A message box sizes itself to its text and buttons only, and the title bar
// cut long captions short; this keeps it wide enough for its whole caption.
// Call it once its texts are set.
void keepCaptionWhole(QMessageBox *box);

// Where the top-left corner of a window's frame goes so that the whole window,
// frame included, is centred in area.
QPoint centredFramePosition(const QSize &clientSize, const QMargins &frame, const QRect &area);

// Where to move() a window so that its frame is centred across area and a third
// of the way down. frame and client are the window's frame and client geometry.
// Before a window is framed the two are the same, and the window manager puts
// the client area where it is asked to: then guess, the frame of another window
// from the same window manager, stands in for the frame to come.
QPoint thirdDownPosition(const QRect &frame, const QRect &client, const QMargins &guess, const QRect &area);

// Places a dialog as the platform's common dialogs come up: centred across the
// screen of the active window and a third of the way down, frame included.
// framedWindow is one the window manager has framed already; its frame is the
// guess for a dialog shown for the first time.
void placeDialogThirdDown(QWidget *dialog, const QWidget *framedWindow);

} // namespace orvane

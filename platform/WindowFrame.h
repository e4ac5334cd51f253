#pragma once

#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace orvane {

// Asks the window manager for a title bar without any buttons: the window can be
// moved, but not closed, minimised, maximised or resized from its frame. Call it
// each time before the window is shown. Does nothing on platforms other than X11.
void removeCaptionButtons(QWidget *window);

// Whether a native event (as QWidget::nativeEvent receives it) says that the window
// manager has framed the window anew. Qt reports no event of its own for that, yet
// only from then on does frameGeometry() include the title bar.
bool isFrameChangeEvent(const QByteArray &eventType, void *message);

// Where the top-left corner of a window's frame goes so that the whole window,
// frame included, is centred in area.
QPoint centredFramePosition(const QSize &clientSize, const QMargins &frame, const QRect &area);

} // namespace orvane

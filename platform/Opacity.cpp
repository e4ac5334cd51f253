// SPDX-License-Identifier: MIT
#include "Opacity.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace orvane {

namespace {

void flushX11()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        xcb_flush(x11->connection());
}

} // namespace

void applyWindowOpacity(QWidget *window, quint8 value)
{
    window->setProperty("orvaneOpacity", int(value));
    // Only X11 shows a window's opacity here. Wayland and offscreen have none and
    // warn on every call, i.e. on every tick; there the animations still step the
    // byte, so their pace and the end after the close fade-out stay the same.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    window->setWindowOpacity(value / double(opaqueOpacity));
    // A tick that only changes the opacity repaints nothing, and Qt then never flushes
    // its X connection: the server would keep the first value and no fade would show.
    flushX11();
}

} // namespace orvane

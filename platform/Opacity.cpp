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
    const QString platform = QGuiApplication::platformName();
    // The offscreen plugin has no opacity and warns on every call, i.e. on every tick.
    if (platform == QLatin1String("offscreen"))
        return;
    window->setWindowOpacity(value / 255.0);
    // A tick that only changes the opacity repaints nothing, and Qt then never flushes
    // its X connection: the server would keep the first value and no fade would show.
    if (platform == QLatin1String("xcb"))
        flushX11();
}

} // namespace orvane

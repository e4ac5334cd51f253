// SPDX-License-Identifier: MIT
#include "OrvaneResources.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

// Q_INIT_RESOURCE must be used outside any namespace. A static library's
// resource registration is only linked in when something refers to it,
// so the getters call this rather than relying on a static initialiser.
static void registerOrvaneResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(orvane);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace orvane {

void initResources()
{
    registerOrvaneResources();
}

QIcon applicationIcon()
{
    initResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

namespace {

// Opaque, as the bitmaps are: the pictures are drawn on white. The size in
// device pixels is rounded as Qt rounds a label's box at that ratio, so that
// a label scaling its picture to its box leaves it as it is.
QPixmap picture(const QString &bitmap, const QString &svg, QSize size, qreal devicePixelRatio)
{
    initResources();
    if (qFuzzyCompare(devicePixelRatio, 1.0) || devicePixelRatio <= 0)
        return QPixmap(bitmap);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return QPixmap(bitmap);
    QImage image(size * devicePixelRatio, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace

QPixmap bannerPicture(qreal devicePixelRatio)
{
    return picture(QStringLiteral(":/pictures/banner.png"), QStringLiteral(":/pictures/banner.svg"), QSize(417, 81),
                   devicePixelRatio);
}

QPixmap portraitPicture(qreal devicePixelRatio)
{
    return picture(QStringLiteral(":/pictures/portrait.jpg"), QStringLiteral(":/pictures/portrait.svg"), QSize(97, 129),
                   devicePixelRatio);
}

} // namespace orvane

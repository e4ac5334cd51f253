// SPDX-License-Identifier: MIT
#include "OrvaneResources.h"

#include <QString>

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

QPixmap bannerPicture()
{
    initResources();
    return QPixmap(QStringLiteral(":/pictures/banner.png"));
}

QPixmap portraitPicture()
{
    initResources();
    return QPixmap(QStringLiteral(":/pictures/portrait.jpg"));
}

} // namespace orvane

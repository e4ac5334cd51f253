#include "FontChangeWatcher.h"

#include "FontCatalogue.h"
#include "FontconfigSetup.h"
#include "FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <QFileInfo>

namespace orvane {

namespace {

QStringList fcStrList(FcStrList *list)
{
    QStringList paths;
    if (!list)
        return paths;
    while (FcChar8 *entry = FcStrListNext(list))
        paths.append(QString::fromLocal8Bit(reinterpret_cast<const char *>(entry)));
    FcStrListDone(list);
    return paths;
}

} // namespace

FontChangeWatcher::FontChangeWatcher(QObject *parent)
    : QObject(parent)
{
    // Copying a folder of fonts fires many changes; act once it has settled.
    m_quietSpell.setSingleShot(true);
    m_quietSpell.setInterval(300);
    connect(&m_quietSpell, &QTimer::timeout, this, &FontChangeWatcher::announceFontChange);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FontChangeWatcher::somethingChanged);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FontChangeWatcher::somethingChanged);
    watchFontconfigPaths();
}

QStringList FontChangeWatcher::watchedPaths() const
{
    return m_watcher.directories() + m_watcher.files();
}

void FontChangeWatcher::watchFontconfigPaths()
{
    FcConfig *config = installedFontsConfig();
    QStringList wanted = fcStrList(FcConfigGetConfigFiles(config));
    const QStringList fontDirs = fcStrList(FcConfigGetFontDirs(config));
    for (const QString &dir : fontDirs) {
        if (QFileInfo(dir).isDir()) {
            wanted.append(dir);
        } else {
            // A user font folder that does not exist yet: its parent tells us
            // when it appears.
            const QString parent = QFileInfo(dir).absolutePath();
            if (QFileInfo(parent).isDir())
                wanted.append(parent);
        }
    }
    QStringList missing;
    const QStringList have = watchedPaths();
    for (const QString &path : std::as_const(wanted)) {
        if (!have.contains(path) && QFileInfo::exists(path))
            missing.append(path);
    }
    if (!missing.isEmpty())
        m_watcher.addPaths(missing);
}

void FontChangeWatcher::somethingChanged()
{
    m_quietSpell.start();
}

void FontChangeWatcher::announceFontChange()
{
    reloadInstalledFontsConfig();
    screenFonts().invalidate();
    clearResolvedFamilies();
    refreshDrawableFonts();
    watchFontconfigPaths();
    Q_EMIT fontsChanged();
}

} // namespace orvane

// SPDX-License-Identifier: MIT
#include "FontChangeWatcher.h"

#include "FontResolver.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <sys/stat.h>

namespace orvane {

FontChangeWatcher::FontChangeWatcher()
{
    // Copying a folder of fonts fires many changes; act once it has settled.
    m_quietSpell.setSingleShot(true);
    m_quietSpell.setInterval(300);
    connect(&m_quietSpell, &QTimer::timeout, this, &FontChangeWatcher::rescan);
    m_timeLimit.setSingleShot(true);
    m_timeLimit.setInterval(fontRescanTimeLimitMs);
    connect(&m_timeLimit, &QTimer::timeout, this, [this] {
        if (m_rescan)
            m_rescan->kill();
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FontChangeWatcher::folderChanged);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FontChangeWatcher::somethingChanged);
    watchFontconfigPaths();
    // The start took what valid caches there were: the rest comes now.
    if (installedFontsArePartial())
        rescan();
}

FontChangeWatcher::~FontChangeWatcher()
{
    if (m_rescan) {
        m_rescan->disconnect(this);
        m_rescan->kill();
        m_rescan->waitForFinished(1000);
    }
}

QStringList FontChangeWatcher::watchedPaths() const
{
    return m_watcher.directories() + m_watcher.files();
}

FontChangeWatcher::Place FontChangeWatcher::placeOf(const QString &path)
{
    Place place{QDir::cleanPath(path)};
    for (;;) {
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(place.path).constData(), &info) == 0) {
            place.device = quint64(info.st_dev);
            place.inode = quint64(info.st_ino);
            return place;
        }
        const QString parent = QFileInfo(place.path).path();
        if (parent == place.path)
            return place;
        place.path = parent;
    }
}

void FontChangeWatcher::watchFontconfigPaths()
{
    QHash<QString, Place> wanted;
    for (const QString &file : installedConfigFiles()) {
        const Place place = placeOf(file);
        if (place.path == QDir::cleanPath(file))
            wanted.insert(place.path, place);
    }
    const QStringList fontDirs = installedFontDirs();
    QSet<QString> dirSet;
    for (const QString &dir : fontDirs)
        dirSet.insert(QDir::cleanPath(dir));
    m_folders.clear();
    for (const QString &dir : std::as_const(dirSet)) {
        const Place place = placeOf(dir);
        const bool there = place.path == dir;
        if (there)
            wanted.insert(dir, place);
        m_folders.insert(dir, place);
        // Subfolders are seen by the font folder above them.
        const QString parent = QFileInfo(dir).path();
        if (dirSet.contains(parent))
            continue;
        const Place above = there ? placeOf(parent) : place;
        wanted.insert(above.path, above);
    }

    // A watch on a path that now names another folder or file follows the
    // one that was there: it goes, and the one there now is watched.
    QStringList stale;
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it) {
        if (!(wanted.value(it.key()) == it.value()))
            stale.append(it.key());
    }
    for (const QString &path : std::as_const(stale))
        m_watched.remove(path);
    if (!stale.isEmpty())
        m_watcher.removePaths(stale);
    QStringList missing;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (!m_watched.contains(it.key()))
            missing.append(it.key());
    }
    const QStringList failed = missing.isEmpty() ? QStringList() : m_watcher.addPaths(missing);
    for (const QString &path : std::as_const(missing)) {
        if (!failed.contains(path))
            m_watched.insert(path, wanted.value(path));
    }
}

void FontChangeWatcher::folderChanged(const QString &path)
{
    // Within a font folder, anything may be a font. (Its subfolders' watches
    // follow once it has been read again.)
    if (m_folders.contains(path)) {
        somethingChanged();
        return;
    }
    // Above the font folders only they matter, not what else happens there
    // (in a home folder, say): one that appeared, went or was replaced, or
    // one on the way to a font folder that is not there. The watches follow
    // at once, so that a font copied into a folder made a moment ago is seen.
    const QString within = path + u'/';
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
        if (it.key().startsWith(within) && !(placeOf(it.key()) == it.value())) {
            watchFontconfigPaths();
            somethingChanged();
            return;
        }
    }
}

void FontChangeWatcher::somethingChanged()
{
    m_retryLeft = true;
    if (m_rescan)
        m_changedDuringRescan = true;
    m_quietSpell.start();
}

void FontChangeWatcher::rescan()
{
    if (m_rescan) {
        m_changedDuringRescan = true;
        return;
    }
    m_changedDuringRescan = false;
    m_rescan = new QProcess(this);
    m_rescan->setStandardErrorFile(QProcess::nullDevice());
    connect(m_rescan, &QProcess::finished, this, &FontChangeWatcher::rescanFinished);
    connect(m_rescan, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            rescanFinished();
    });
    m_rescan->start(fontRescanProgram(), fontRescanArguments(), QIODevice::ReadOnly);
    m_timeLimit.start();
}

void FontChangeWatcher::rescanFinished()
{
    QProcess *done = m_rescan;
    if (!done)
        return;
    m_rescan = nullptr;
    m_timeLimit.stop();
    const bool ran =
        done->exitStatus() == QProcess::NormalExit && done->exitCode() == 0 && done->error() != QProcess::FailedToStart;
    const QByteArray report = ran ? done->readAllStandardOutput() : QByteArray();
    done->disconnect(this);
    done->deleteLater();

    if (ran && takeRescannedFonts(report)) {
        m_retryLeft = true;
        applyFontChange();
    } else {
        Q_EMIT rescanFailed();
        // One more try once the folders have been quiet again; after that,
        // only a new change starts another.
        if (m_retryLeft) {
            m_retryLeft = false;
            m_quietSpell.start();
        }
    }
    if (m_changedDuringRescan) {
        m_changedDuringRescan = false;
        m_quietSpell.start();
    }
}

bool FontChangeWatcher::announceFontChange()
{
    if (!reloadInstalledFontsConfig())
        return false;
    applyFontChange();
    return true;
}

void FontChangeWatcher::applyFontChange()
{
    screenFonts().invalidate();
    clearResolvedFamilies();
    refreshDrawableFonts();
    watchFontconfigPaths();
    Q_EMIT fontsChanged();
}

} // namespace orvane

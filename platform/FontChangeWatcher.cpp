// SPDX-License-Identifier: MIT
#include "FontChangeWatcher.h"

#include "FontResolver.h"
#include "FontconfigSetup.h"
#include "ScreenFonts.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace orvane {

FontChangeWatcher::FontChangeWatcher(QObject *parent)
    : QObject(parent)
{
    // Copying a folder of fonts fires many changes; act once it has settled.
    m_quietSpell.setSingleShot(true);
    // Each change restarts the 300 ms: changes at 0, 100 and 250 ms lead to one rescan at 550 ms.
    m_quietSpell.setInterval(300);
    connect(&m_quietSpell, &QTimer::timeout, this, &FontChangeWatcher::rescan);
    m_timeLimit.setSingleShot(true);
    m_timeLimit.setInterval(fontRescanTimeLimitMs);
    // A killed process finishes as a crash, so rescanFinished() does the clean-up and the retry on
    // this path too.
    connect(&m_timeLimit, &QTimer::timeout, this, [this] {
        if (m_rescan)
            m_rescan->kill();
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &FontChangeWatcher::somethingChanged);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &FontChangeWatcher::somethingChanged);
    watchFontconfigPaths();
    // The start took what valid caches there were: the rest comes now.
    if (installedFontsArePartial())
        rescan();
}

FontChangeWatcher::~FontChangeWatcher()
{
    if (m_rescan) {
        // Disconnected first, so that the kill does not call rescanFinished() on an object being
        // destroyed.
        m_rescan->disconnect(this);
        m_rescan->kill();
        m_rescan->waitForFinished(1000);
    }
}

QStringList FontChangeWatcher::watchedPaths() const
{
    return m_watcher.directories() + m_watcher.files();
}

// Adds paths without removing any, and runs again after every font change: QFileSystemWatcher
// drops a file that was removed or replaced, and a font folder may have appeared since.
void FontChangeWatcher::watchFontconfigPaths()
{
    QStringList wanted = installedConfigFiles();
    const QStringList fontDirs = installedFontDirs();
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
        // Two absent font folders can share a parent, which then stands in wanted twice.
        if (!have.contains(path) && !missing.contains(path) && QFileInfo::exists(path))
            missing.append(path);
    }
    if (!missing.isEmpty())
        m_watcher.addPaths(missing);
}

// A new change gives the retry back. One that comes while the process runs may be too late for it
// to see, so rescanFinished() then starts another quiet spell.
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
        // A program that cannot start never emits finished(), so m_rescan has to be reset from
        // here. A crash emits both signals and is left to finished().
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
    // Cleared before any signal goes out, so that a receiver finds isRescanning() false and may
    // call rescan().
    m_rescan = nullptr;
    m_timeLimit.stop();
    const bool ran =
        done->exitStatus() == QProcess::NormalExit && done->exitCode() == 0 && done->error() != QProcess::FailedToStart;
    const QByteArray report = ran ? done->readAllStandardOutput() : QByteArray();
    done->disconnect(this);
    done->deleteLater();

    // A report can be refused even after a normal exit, when a folder's cache has gone out of date
    // since; that counts as a failure.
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

// What was worked out from the old fonts goes first and the signal last, so receivers that ask
// again get the new fonts.
void FontChangeWatcher::applyFontChange()
{
    screenFonts().invalidate();
    clearResolvedFamilies();
    refreshDrawableFonts();
    watchFontconfigPaths();
    Q_EMIT fontsChanged();
}

} // namespace orvane

// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QProcess;

namespace orvane {

class ProgramFonts;

// Linux has no broadcast for "the installed fonts changed"; the desktop's
// settings daemons watch fontconfig's files and folders, and so do we. A
// folder's watch follows the folder itself, not its name, so the folder above
// each font folder is watched too: it sees the folder moved away (as to the
// trash), removed, or made again. A font folder that is not there yet is
// watched for through the nearest folder above it that is, however far up.
//
// After a quiet spell the changed folders are read by the rescan program in a
// process of its own (see ProgramFonts.h), without waiting for it: the
// window stays responsive however long that takes. When it has done, the
// fonts are taken from fontconfig's caches and fontsChanged() is emitted. If
// it crashes or runs out of time, the fonts stay as they were and it is tried
// once more at the next quiet spell.
//
// Made while some folder's cache was out of date at the start, it starts the
// rescan program at once: the window shows the fonts of the valid caches, and
// the others when fontsChanged() says so.
//
// There is one, ProgramFonts' (ProgramFonts::watcher()), made with the fonts
// by startProgramFonts(); the rest of the program listens to
// ProgramFonts::changed(), which fontsChanged() feeds.
class FontChangeWatcher : public QObject
{
    Q_OBJECT
public:
    ~FontChangeWatcher() override;

    // Reads the changed folders now and waits for it (tests and benchmarks);
    // returns whether the fonts were brought up to date.
    bool announceFontChange();

    // Starts reading the changed folders without waiting; public for tests.
    void rescan();
    bool isRescanning() const { return m_rescan != nullptr; }

    QStringList watchedPaths() const;

Q_SIGNALS:
    void fontsChanged();
    // A rescan crashed, ran out of time, or found the folders changed again.
    void rescanFailed();

private:
    FontChangeWatcher();
    friend std::unique_ptr<ProgramFonts> startProgramFonts();

    // Where a path is now: the folder or file itself, or, while it is not
    // there, the nearest folder above it that is; and which one that is.
    struct Place
    {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Place &other) const
        {
            return path == other.path && device == other.device && inode == other.inode;
        }
    };
    static Place placeOf(const QString &path);

    // Watches what is there now of the configuration and the font folders,
    // and the folders above them.
    void watchFontconfigPaths();
    void folderChanged(const QString &path);
    void somethingChanged();
    void rescanFinished();
    void applyFontChange();

    QFileSystemWatcher m_watcher;
    // Each watched path, as it was when its watch was set.
    QHash<QString, Place> m_watched;
    // Each font folder, where it was at the last look.
    QHash<QString, Place> m_folders;
    QTimer m_quietSpell;
    QTimer m_timeLimit;
    QProcess *m_rescan = nullptr;
    bool m_changedDuringRescan = false;
    bool m_retryLeft = true;
};

} // namespace orvane

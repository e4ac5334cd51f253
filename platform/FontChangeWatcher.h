// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class QProcess;

namespace orvane {

// Linux has no broadcast for "the installed fonts changed"; the desktop's
// settings daemons watch fontconfig's files and folders, and so do we.
//
// After a quiet spell the changed folders are read by the rescan program in a
// process of its own (see FontconfigSetup.h), without waiting for it: the
// window stays responsive however long that takes. When it has done, the
// fonts are taken from fontconfig's caches and fontsChanged() is emitted. If
// it crashes or runs out of time, the fonts stay as they were and it is tried
// once more at the next quiet spell.
//
// Made while some folder's cache was out of date at the start, it starts the
// rescan program at once: the window shows the fonts of the valid caches, and
// the others when fontsChanged() says so.
class FontChangeWatcher : public QObject
{
    Q_OBJECT
public:
    explicit FontChangeWatcher(QObject *parent = nullptr);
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
    void watchFontconfigPaths();
    void somethingChanged();
    void rescanFinished();
    void applyFontChange();

    QFileSystemWatcher m_watcher;
    QTimer m_quietSpell;
    QTimer m_timeLimit;
    QProcess *m_rescan = nullptr;
    bool m_changedDuringRescan = false;
    bool m_retryLeft = true;
};

} // namespace orvane

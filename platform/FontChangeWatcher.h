#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace orvane {

// Linux has no broadcast for "the installed fonts changed"; the desktop's
// settings daemons watch fontconfig's files and folders, and so do we.
class FontChangeWatcher : public QObject
{
    Q_OBJECT
public:
    explicit FontChangeWatcher(QObject *parent = nullptr);

    // Re-reads fontconfig, drops the catalogue and makes Qt see the new set.
    // Called after a quiet spell once something changed; public for tests.
    void announceFontChange();

    QStringList watchedPaths() const;

Q_SIGNALS:
    void fontsChanged();

private:
    void watchFontconfigPaths();
    void somethingChanged();

    QFileSystemWatcher m_watcher;
    QTimer m_quietSpell;
};

} // namespace orvane

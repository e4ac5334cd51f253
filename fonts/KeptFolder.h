// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace orvane {

// The folder the fonts Qt may see are linked from, kept from one run to the
// next so that the next start finds them read and cached already (reading
// them costs about half a millisecond a file). File system only: it knows
// nothing of fonts.
//
// It is a slot folder ("drawable-N", locked by the process that uses it) in
// a folder of ours: in the session's runtime folder, else beside the user's
// caches, else in a private folder in /tmp, else (when none of those can be
// had) a temporary folder. It holds "fonts", a folder for each font file with
// one link to that file or a copy of it, "snapshots", copies of single files,
// and "cache", fontconfig's caches of those folders.
//
// Another account must never be able to steer what is written or removed
// here: a runtime folder that is not the user's own or that others may enter
// is not used (Qt's own runtime-folder check refuses it too), every folder on
// the way must be a real folder of ours, and removing never follows a link:
// a link found anywhere here goes itself, whatever it points at.
class KeptFolder
{
public:
    KeptFolder();
    ~KeptFolder();
    KeptFolder(const KeptFolder &) = delete;
    KeptFolder &operator=(const KeptFolder &) = delete;

    // Takes a slot; false when no folder at all could be had.
    bool open();
    bool isOpen() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QByteArray fontsPath() const;
    QByteArray cachePath() const;

    // A folder of "fonts" and the file its one link names, or the file its
    // copy was taken from (empty when the folder is anything else).
    struct Entry
    {
        QByteArray name;
        QByteArray file;
    };
    QList<Entry> entries() const;

    // Makes the folder name in "fonts" with a link to file called base in
    // it; false when the folder was there already or could not be made.
    bool add(const QByteArray &name, const QByteArray &base, const QByteArray &file);
    // The same with a copy of file as it is now instead of the link, and a
    // link named ".source" (which fontconfig skips) to say whose copy it is.
    // False when the file changed while it was copied or is no regular file.
    bool addCopy(const QByteArray &name, const QByteArray &base, const QByteArray &file);
    // A copy of file as it is now, called name in "snapshots", and its path;
    // the one there already when there is one. Empty when the file changed
    // while it was copied or is no regular file.
    QByteArray snapshot(const QByteArray &name, const QByteArray &file);
    void removeSnapshot(const QByteArray &name);
    // Removes every snapshot but these (names in "snapshots").
    void removeSnapshotsExcept(const QSet<QByteArray> &keep);
    QByteArray snapshotsPath() const;
    // Whether "fonts" holds a folder under this name.
    bool hasEntry(const QByteArray &name) const;
    // Removes what "fonts" holds under this name, never following a link.
    void remove(const QByteArray &name);
    // Removes every cache file but these (names in "cache").
    void removeCachesExcept(const QSet<QByteArray> &keep);

    // Whether the runtime folder may hold our folder: the user's own and
    // closed to everybody else.
    static bool isPrivateRuntimeFolder(const QString &path);
    // Removes the entry name of the folder dirFd: a link or a file itself, a
    // folder with everything in it. Never follows a link.
    static bool removeAt(int dirFd, const char *name);
    static void removeStaleIn(const QByteArray &folder, const std::function<bool(const QByteArray &)> &isStale);
    // Copies the regular file from into a new file to, whole and as it was
    // when the copy began; false (and nothing left at to) otherwise. Files
    // larger than any font are refused, and so is anything that is not a
    // regular file: opening it never waits for a writer.
    static bool copyWholeFile(const QByteArray &from, const QByteArray &to);
    static constexpr qint64 largestCopy = qint64(512) << 20;

private:
    bool lockSlotIn(const QString &base);

    QString m_path;
    int m_lock = -1;
    std::unique_ptr<QTemporaryDir> m_temporary;
};

} // namespace orvane

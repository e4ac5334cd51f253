// SPDX-License-Identifier: MIT
#include "KeptFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

// Subfolders of a folder of fonts hold one link each; anything deeper was put
// there by somebody else, and goes without being looked into further.
constexpr int deepestRemoval = 8;

bool isOurs(const struct stat &info)
{
    return info.st_uid == ::geteuid();
}

// The folder at path is a real folder of ours that nobody else may write to:
// made now if missing; a link or a file in its place is removed first (the
// folder holding it is ours, so nobody else put it there after the check).
bool ownFolder(const QByteArray &path)
{
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) == 0 && !S_ISDIR(info.st_mode)) {
        if (::unlink(path.constData()) != 0)
            return false;
    }
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && isOurs(info)
           && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isRealFolder(const QByteArray &path)
{
    struct stat info
    {
    };
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool removeTreeAt(int dirFd, const char *name, int depth)
{
    struct stat info
    {
    };
    if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(dirFd, name, 0) == 0;
    if (depth > deepestRemoval)
        return false;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return false;
    }
    bool removed = true;
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            removed = removeTreeAt(fd, entry->d_name, depth + 1) && removed;
    }
    ::closedir(listing);
    return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 && removed;
}

// A folder for this user alone in /tmp, as for a runtime folder: made by us
// with no access for anybody else, or one of ours already there; never one
// somebody else put under that name.
QString privateTemporaryBase()
{
    const QByteArray path =
        QFile::encodeName(QDir::tempPath()) + "/orvane-font-browser-" + QByteArray::number(quint64(::geteuid()));
    ::mkdir(path.constData(), 0700);
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || !isOurs(info) || (info.st_mode & 077) != 0)
        return QString();
    return QFile::decodeName(path);
}

} // namespace

KeptFolder::KeptFolder() = default;

KeptFolder::~KeptFolder()
{
    if (m_lock >= 0)
        ::close(m_lock);
}

bool KeptFolder::isPrivateRuntimeFolder(const QString &path)
{
    // Qt's own check: the folder must belong to the user, who alone may use it.
    // A relative path is no runtime folder at all, as the XDG rules say: it
    // would name a folder in whatever the working folder is.
    struct stat info
    {
    };
    return path.startsWith(u'/') && ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && isOurs(info) && (info.st_mode & 077) == 0;
}

bool KeptFolder::removeAt(int dirFd, const char *name)
{
    return removeTreeAt(dirFd, name, 0);
}

// A slot under base that no other running program has: each locks the first
// free one of a few.
bool KeptFolder::lockSlotIn(const QString &base)
{
    if (base.isEmpty() || !ownFolder(QFile::encodeName(base)))
        return false;
    for (int slot = 0; slot < 8; ++slot) {
        const QByteArray home = QFile::encodeName(base) + "/drawable-" + QByteArray::number(slot);
        const int lock = ::open(home + ".lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock < 0)
            return false;
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && ownFolder(home) && ownFolder(home + "/fonts")
            && ownFolder(home + "/cache") && ownFolder(home + "/snapshots")) {
            m_path = QFile::decodeName(home);
            m_lock = lock;
            return true;
        }
        ::close(lock);
    }
    return false;
}

bool KeptFolder::open()
{
    if (isOpen())
        return true;
    // Read from the environment: where it is not set, Qt's own lookup makes up
    // a folder in /tmp and says so on every start.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString name = QStringLiteral("/orvane-font-browser");
    if ((isPrivateRuntimeFolder(runtime) && lockSlotIn(runtime + name))
        || (!cache.isEmpty() && QDir().mkpath(cache) && lockSlotIn(cache + name)) || lockSlotIn(privateTemporaryBase()))
        return true;
    // It stays behind when the program ends (it ends without tearing down).
    m_temporary = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orvane-drawable-XXXXXX"));
    if (!m_temporary->isValid())
        return false;
    const QByteArray home = QFile::encodeName(m_temporary->path());
    if (!ownFolder(home + "/fonts") || !ownFolder(home + "/cache") || !ownFolder(home + "/snapshots"))
        return false;
    m_path = m_temporary->path();
    return true;
}

QByteArray KeptFolder::fontsPath() const
{
    return QFile::encodeName(m_path) + "/fonts";
}

QByteArray KeptFolder::cachePath() const
{
    return QFile::encodeName(m_path) + "/cache";
}

QByteArray KeptFolder::snapshotsPath() const
{
    return QFile::encodeName(m_path) + "/snapshots";
}

QList<KeptFolder::Entry> KeptFolder::entries() const
{
    QList<Entry> found;
    const int fonts = ::open(fontsPath().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *listing = fonts >= 0 ? ::fdopendir(fonts) : nullptr;
    if (!listing) {
        if (fonts >= 0)
            ::close(fonts);
        return found;
    }
    while (const dirent *entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        Entry seen{QByteArray(entry->d_name), QByteArray()};
        const int folder = ::openat(fonts, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR *inside = folder >= 0 ? ::fdopendir(folder) : nullptr;
        if (!inside && folder >= 0)
            ::close(folder);
        QList<QByteArray> names;
        while (const dirent *link = inside ? ::readdir(inside) : nullptr) {
            if (std::strcmp(link->d_name, ".") != 0 && std::strcmp(link->d_name, "..") != 0)
                names.append(QByteArray(link->d_name));
        }
        // A link alone, or a copy with the link that says whose it is.
        QByteArray linkName;
        if (names.size() == 1)
            linkName = names.first();
        else if (names.size() == 2 && names.contains(QByteArrayLiteral(".source")))
            linkName = QByteArrayLiteral(".source");
        char target[4096];
        const ssize_t length =
            !linkName.isEmpty() ? ::readlinkat(::dirfd(inside), linkName.constData(), target, sizeof target) : -1;
        if (length > 0 && size_t(length) < sizeof target && target[0] == '/')
            seen.file = QByteArray(target, length);
        if (inside)
            ::closedir(inside);
        found.append(seen);
    }
    ::closedir(listing);
    return found;
}

bool KeptFolder::add(const QByteArray &name, const QByteArray &base, const QByteArray &file)
{
    const QByteArray folder = fontsPath() + '/' + name;
    if (::mkdir(folder.constData(), 0700) != 0)
        return false;
    return ::symlink(file.constData(), (folder + '/' + base).constData()) == 0;
}

bool KeptFolder::addCopy(const QByteArray &name, const QByteArray &base, const QByteArray &file)
{
    const QByteArray folder = fontsPath() + '/' + name;
    if (::mkdir(folder.constData(), 0700) != 0)
        return false;
    if (copyWholeFile(file, folder + '/' + base) && ::symlink(file.constData(), (folder + "/.source").constData()) == 0)
        return true;
    remove(name);
    return false;
}

QByteArray KeptFolder::snapshot(const QByteArray &name, const QByteArray &file)
{
    const QByteArray path = snapshotsPath() + '/' + name;
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
        return path;
    removeSnapshot(name);
    return copyWholeFile(file, path) ? path : QByteArray();
}

void KeptFolder::removeSnapshot(const QByteArray &name)
{
    const int snapshots = ::open(snapshotsPath().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (snapshots < 0)
        return;
    removeAt(snapshots, name.constData());
    ::close(snapshots);
}

void KeptFolder::removeSnapshotsExcept(const QSet<QByteArray> &keep)
{
    removeStaleIn(snapshotsPath(),
                  [&keep](const QByteArray &name) { return name != "." && name != ".." && !keep.contains(name); });
}

// Names are gathered first and removed after: readdir gives no promise about
// entries removed while it walks the folder.
void KeptFolder::removeStaleIn(const QByteArray &folder, const std::function<bool(const QByteArray &)> &isStale)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR *listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!listing) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    QList<QByteArray> stale;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (isStale(name))
            stale.append(name);
    }
    for (const QByteArray &name : std::as_const(stale))
        removeAt(::dirfd(listing), name.constData());
    ::closedir(listing);
}

bool KeptFolder::copyWholeFile(const QByteArray &from, const QByteArray &to)
{
    // Not blocking: a named pipe put where a font was opens at once, and is
    // then turned away as no regular file.
    const int in = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat before
    {
    };
    if (::fstat(in, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size > largestCopy) {
        ::close(in);
        return false;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    // Read, never mapped: a file cut short while it is read ends the read
    // early instead of raising SIGBUS. Where the file system can share the
    // blocks, the copy costs no room at all.
    qint64 copied = 0;
    if (::ioctl(out, FICLONE, in) == 0) {
        copied = before.st_size;
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || copied + got > before.st_size) {
                copied = got < 0 ? -1 : copied + got;
                break;
            }
            const char *next = buffer;
            ssize_t left = got;
            while (left > 0) {
                const ssize_t written = ::write(out, next, size_t(left));
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0)
                    break;
                next += written;
                left -= written;
            }
            if (left > 0) {
                copied = -1;
                break;
            }
            copied += got;
        }
    }
    // Whole only when the file stayed as it was all along: the same size,
    // the same times of change.
    struct stat after
    {
    };
    const bool whole =
        ::fstat(in, &after) == 0 && copied == before.st_size && after.st_size == before.st_size
        && after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec
        && after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
    ::close(in);
    if (::close(out) != 0 || !whole) {
        ::unlink(to.constData());
        return false;
    }
    return true;
}

bool KeptFolder::hasEntry(const QByteArray &name) const
{
    return isRealFolder(fontsPath() + '/' + name);
}

void KeptFolder::remove(const QByteArray &name)
{
    const int fonts = ::open(fontsPath().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fonts < 0)
        return;
    removeAt(fonts, name.constData());
    ::close(fonts);
}

void KeptFolder::removeCachesExcept(const QSet<QByteArray> &keep)
{
    removeStaleIn(cachePath(), [&keep](const QByteArray &name) {
        // fontconfig's caches only; its tag file and whatever it writes
        // while replacing one stay.
        return name.contains(".cache-") && !name.contains("TMP") && !name.endsWith(".NEW") && !name.endsWith(".LCK")
               && !keep.contains(name);
    });
}

} // namespace orvane

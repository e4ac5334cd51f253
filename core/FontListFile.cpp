// SPDX-License-Identifier: MIT
#include "FontListFile.h"

#include "TextFormats.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMetaObject>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

namespace orvane {

namespace {

// Enough for the save's own calls and an exception on its way out.
constexpr std::size_t saveThreadStackSize = 512 * 1024;

// Saves writing a regular file, and the latest of their deadlines on the
// monotonic clock. Lock-free: a signal handler reads them.
std::atomic<int> filesBeingSaved{0};
std::atomic<std::int64_t> fileSavedByNs{0};
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
// Set once exit() has begun: a save that ends then tells nobody.
std::atomic<bool> exiting{false};

std::int64_t monotonicNs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// For as long as it lives, an end of the program waits for this save.
class SavingFile
{
public:
    explicit SavingFile(std::int64_t deadlineNs)
    {
        static std::once_flag registered;
        std::call_once(registered, [] {
            std::atexit([] {
                exiting.store(true);
                waitForFileBeingSaved();
            });
        });
        std::int64_t latest = fileSavedByNs.load();
        while (latest < deadlineNs && !fileSavedByNs.compare_exchange_weak(latest, deadlineNs)) {
        }
        filesBeingSaved.fetch_add(1);
    }
    ~SavingFile() { filesBeingSaved.fetch_sub(1); }
    SavingFile(const SavingFile &) = delete;
    SavingFile &operator=(const SavingFile &) = delete;
};

[[noreturn]] void cannotCreate(const QString &path, int error)
{
    throw std::runtime_error(cannotCreateFileMessage(path, QString::fromLocal8Bit(std::strerror(error))).toStdString());
}

[[noreturn]] void streamWriteError()
{
    throw std::runtime_error("Stream write error");
}

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

QByteArray folderOf(const QByteArray &absolutePath)
{
    const qsizetype slash = absolutePath.lastIndexOf('/');
    return slash <= 0 ? QByteArrayLiteral("/") : absolutePath.left(slash);
}

// The kernel's rule for links in sticky folders (fs.protected_symlinks): in
// such a folder that anyone may write, a link is followed only for its owner
// or where the folder's owner owns it, so that nobody can plant one where
// another user's program is about to write. 0 or EACCES.
int mayFollow(const QByteArray &link, const struct stat &info)
{
    if (info.st_uid == ::geteuid())
        return 0;
    char rule = '1';
    const Descriptor setting(::open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC));
    if (setting.isOpen() && ::read(setting.get(), &rule, 1) == 1 && rule == '0')
        return 0;
    struct stat folder = {};
    if (::stat(folderOf(link).constData(), &folder) != 0)
        return errno;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || folder.st_uid == info.st_uid)
        return 0;
    return EACCES;
}

// A name nobody gives a file of their own, and on the file an attribute that
// names the file itself (device and inode), written by the save before the
// file gets that name: together they tell a left-over of a save apart from
// anything a user keeps, a copy of a left-over included.
constexpr char temporaryPrefix[] = ".orvane-unfinished-save-";
constexpr char temporaryLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int temporaryLetterCount = 16;
constexpr char unfinishedSaveAttribute[] = "user.orvane.unfinished-save";

// Short whatever the target's name: a name of 255 bytes still gets one.
QByteArray randomNameIn(const QByteArray &folder)
{
    QByteArray name = folder + '/' + temporaryPrefix;
    for (int i = 0; i < temporaryLetterCount; ++i)
        name += temporaryLetters[QRandomGenerator::global()->bounded(int(sizeof temporaryLetters - 1))];
    return name;
}

bool isTemporaryName(const char *name)
{
    const std::size_t prefix = sizeof temporaryPrefix - 1;
    if (std::strncmp(name, temporaryPrefix, prefix) != 0 || std::strlen(name) != prefix + temporaryLetterCount)
        return false;
    return std::strspn(name + prefix, temporaryLetters) == std::size_t(temporaryLetterCount);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QByteArray unfinishedSaveMark(const struct stat &file)
{
    return QByteArray::number(quint64(file.st_dev)) + ':' + QByteArray::number(quint64(file.st_ino));
}

// False where the file system keeps no such attributes: a left-over of that
// save then stays, as one nobody can prove to be ours.
bool markUnfinished(int fd)
{
    struct stat file = {};
    if (::fstat(fd, &file) != 0)
        return false;
    const QByteArray mark = unfinishedSaveMark(file);
    return ::fsetxattr(fd, unfinishedSaveAttribute, mark.constData(), size_t(mark.size()), 0) == 0;
}

// Under its final name the file is the user's: the mark goes.
void unmarkFinished(int fd)
{
    ::fremovexattr(fd, unfinishedSaveAttribute);
}

bool markedUnfinished(int fd, const struct stat &file)
{
    const QByteArray wanted = unfinishedSaveMark(file);
    QByteArray mark(wanted.size() + 1, Qt::Uninitialized);
    const ssize_t length = ::fgetxattr(fd, unfinishedSaveAttribute, mark.data(), size_t(mark.size()));
    return length == wanted.size() && mark.left(length) == wanted;
}

// A file that a save killed between giving its new content a name and putting
// it in place leaves behind. Only a file that is provably such a left-over is
// taken away: our kind of name, this user's, marked by the save as itself, and
// not locked. While a save runs, it holds a lock on its file, so the one found
// unlocked has nobody left to finish it. Never the file the list goes to.
void removeLeftovers(const QByteArray &folder, const struct stat *target)
{
    DIR *const directory = ::opendir(folder.constData());
    if (!directory)
        return;
    const int folderFd = ::dirfd(directory);
    while (const dirent *entry = ::readdir(directory)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        struct stat named = {};
        if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
            || named.st_uid != ::geteuid() || (target && sameFile(named, *target)))
            continue;
        int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            fd = ::openat(folderFd, entry->d_name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        const Descriptor file(fd);
        struct stat opened = {};
        if (!file.isOpen() || ::fstat(file.get(), &opened) != 0 || !sameFile(opened, named)
            || !markedUnfinished(file.get(), opened) || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still under that name: the save that held it did not rename it meanwhile.
        if (::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named))
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(directory);
}

void syncFolder(const QByteArray &folder)
{
    const Descriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.isOpen())
        ::fsync(directory.get());
}

// A file being written in a folder before it takes its final name. Where the
// file system allows, it has no name at all until then, so a process killed
// meanwhile leaves nothing behind; elsewhere it has a hidden one, marked as
// an unfinished save for as long as it has that name. It is locked for as
// long as it is open, which tells a later save whether a hidden one is left
// over (see removeLeftovers).
class Temporary
{
public:
    // The mode as open() takes it: the umask and the folder's default ACL apply.
    // On failure isOpen() is false and errno says why.
    Temporary(QByteArray folder, mode_t mode)
        : m_folder(std::move(folder))
    {
        m_fd = ::open(m_folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_EX);
            return;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return;
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = randomNameIn(m_folder);
            m_fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
            if (m_fd < 0 && errno != EEXIST)
                return;
            if (m_fd < 0)
                continue;
            markUnfinished(m_fd);
            // Between the open and the lock a later save could take it for a
            // left-over one: then it has gone, and another name is tried. Where
            // the file system has no locks, no save takes any away.
            struct stat opened = {};
            struct stat named = {};
            if (::flock(m_fd, LOCK_EX) != 0
                || (::fstat(m_fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0 && sameFile(opened, named))) {
                m_name = std::move(name);
                return;
            }
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Temporary()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const QByteArray &folder() const { return m_folder; }

    // Gives the file the name of one that does not exist yet.
    bool create(const QByteArray &target)
    {
        if (!m_name.isEmpty())
            return rename(target);
        return linkAs(target);
    }

    // Puts the file in place of an existing one in the same folder, in one step.
    bool replace(const QByteArray &target)
    {
        // A name is needed for the rename: the only moment a kill can leave
        // something behind here is between this link and the rename.
        if (m_name.isEmpty())
            markUnfinished(m_fd);
        for (int attempt = 0; m_name.isEmpty() && attempt < 100; ++attempt) {
            const QByteArray name = randomNameIn(m_folder);
            if (linkAs(name))
                m_name = name;
            else if (errno != EEXIST)
                return false;
        }
        return !m_name.isEmpty() && rename(target);
    }

private:
    bool linkAs(const QByteArray &name) const
    {
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", m_fd);
        if (::linkat(AT_FDCWD, procPath, AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        const int error = errno;
        // Without /proc, linking an open file is left to privileged processes.
        if (error != EEXIST && ::linkat(m_fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
            return true;
        errno = error;
        return false;
    }

    bool rename(const QByteArray &target)
    {
        if (::rename(m_name.constData(), target.constData()) != 0)
            return false;
        m_name.clear();
        unmarkFinished(m_fd);
        return true;
    }

    QByteArray m_folder;
    QByteArray m_name;
    int m_fd = -1;
};

// A descriptor opened without blocking waits for room until the deadline.
bool writeAll(int fd, const QByteArray &bytes, QDeadlineTimer deadline = QDeadlineTimer::Forever)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            pollfd room = {fd, POLLOUT, 0};
            const qint64 remaining = deadline.remainingTime();
            if (remaining == 0 || (::poll(&room, 1, int(remaining)) < 0 && errno != EINTR))
                return false;
            continue;
        }
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Name to value, as the file has them. An empty map where the file system has
// none; false where they cannot be read.
bool extendedAttributes(int fd, QMap<QByteArray, QByteArray> &attributes)
{
    attributes.clear();
    QByteArray names;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size <= 0)
            return size == 0 || errno == ENOTSUP;
        names.resize(size);
        const ssize_t listed = ::flistxattr(fd, names.data(), size_t(names.size()));
        if (listed >= 0) {
            names.truncate(listed);
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    for (const QByteArray &name : names.split('\0')) {
        // The mark of an unfinished save is the save's own, not the file's.
        if (name.isEmpty() || name == unfinishedSaveAttribute)
            continue;
        for (;;) {
            const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
            if (size < 0)
                return false;
            QByteArray value(size, Qt::Uninitialized);
            const ssize_t read = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
            if (read >= 0) {
                value.truncate(read);
                attributes.insert(name, value);
                break;
            }
            if (errno != ERANGE)
                return false;
        }
    }
    return true;
}

// The access control list is one of them: copied as it is, it keeps who may
// read and write the file.
bool copyExtendedAttributes(int from, int to)
{
    QMap<QByteArray, QByteArray> wanted;
    QMap<QByteArray, QByteArray> made;
    if (!extendedAttributes(from, wanted) || !extendedAttributes(to, made))
        return false;
    // What the folder gave the new file (a default ACL) and the old one lacks.
    for (auto it = made.cbegin(); it != made.cend(); ++it) {
        if (!wanted.contains(it.key()) && ::fremovexattr(to, it.key().constData()) != 0)
            return false;
    }
    // One the new file already has as it should (a security label) is left alone.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const auto present = made.constFind(it.key());
        if ((present == made.cend() || *present != it.value())
            && ::fsetxattr(to, it.key().constData(), it.value().constData(), size_t(it.value().size()), 0) != 0)
            return false;
    }
    return true;
}

bool sameExtendedAttributes(int a, int b)
{
    QMap<QByteArray, QByteArray> first;
    QMap<QByteArray, QByteArray> second;
    return extendedAttributes(a, first) && extendedAttributes(b, second) && first == second;
}

// Attribute flags (chattr) that say how the file is kept, not who may change
// it: immutable and append-only would stop the write itself.
constexpr int carriedFlags =
    (FS_FL_USER_MODIFIABLE | FS_JOURNAL_DATA_FL | FS_NOCOW_FL) & ~(FS_IMMUTABLE_FL | FS_APPEND_FL);

// Before anything is written: some flags can only be set on an empty file.
bool copyAttributeFlags(int from, int to)
{
    int wanted = 0;
    int made = 0;
    if (::ioctl(from, FS_IOC_GETFLAGS, &wanted) != 0)
        return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS;
    if (::ioctl(to, FS_IOC_GETFLAGS, &made) != 0)
        return false;
    const int flags = (made & ~carriedFlags) | (wanted & carriedFlags);
    if (flags == made)
        return true;
    // Some need a privilege this user may not have.
    return ::ioctl(to, FS_IOC_SETFLAGS, &flags) == 0 && ::ioctl(to, FS_IOC_GETFLAGS, &made) == 0
           && (made & carriedFlags) == (wanted & carriedFlags);
}

// Any program opening the file to save over it asks to create it if need be,
// and for that the kernel refuses another user's file in a sticky folder that
// others may write (fs.protected_regular for files, fs.protected_fifos for
// pipes). The list is written without such an open, so the same rule is
// applied here. 0 or EACCES.
int protectedInStickyFolder(const QString &fullPath, const struct stat &file)
{
    const char *setting = S_ISREG(file.st_mode)    ? "/proc/sys/fs/protected_regular"
                          : S_ISFIFO(file.st_mode) ? "/proc/sys/fs/protected_fifos"
                                                   : nullptr;
    QByteArray target = QFile::encodeName(fullPath);
    struct stat folder = {};
    if (!setting || followLinks(target) != 0 || ::stat(folderOf(target).constData(), &folder) != 0
        || !(folder.st_mode & S_ISVTX) || file.st_uid == folder.st_uid || file.st_uid == ::geteuid())
        return 0;
    char level = '0';
    const Descriptor value(::open(setting, O_RDONLY | O_CLOEXEC));
    if (!value.isOpen() || ::read(value.get(), &level, 1) != 1)
        return 0;
    if (level >= '1' && (folder.st_mode & S_IWOTH))
        return EACCES;
    if (level >= '2' && (folder.st_mode & S_IWGRP))
        return EACCES;
    return 0;
}

void writeWhole(const Temporary &file, const QByteArray &bytes)
{
    if (!writeAll(file.fd(), bytes) || ::fsync(file.fd()) != 0)
        streamWriteError();
}

// False, with nothing written, where the name came into being meanwhile.
bool createFile(const QString &fullPath, const QByteArray &bytes)
{
    QByteArray target = QFile::encodeName(fullPath);
    // A link that leads nowhere yet makes the file it points to.
    if (const int error = followLinks(target))
        cannotCreate(fullPath, error);
    removeLeftovers(folderOf(target), nullptr);
    Temporary file(folderOf(target), 0666);
    if (!file.isOpen())
        cannotCreate(fullPath, errno);
    writeWhole(file, bytes);
    if (!file.create(target)) {
        if (errno == EEXIST)
            return false;
        cannotCreate(fullPath, errno);
    }
    syncFolder(file.folder());
    return true;
}

// Writes the list beside the file and renames it over the file, where that
// changes nothing of the file but its content. Returns false, with nothing
// changed, where it would change more.
bool replaceFile(const QString &fullPath, int oldFd, const struct stat &old, const QByteArray &bytes)
{
    // Other names would keep the old content.
    if (old.st_nlink != 1)
        return false;
    QByteArray target = QFile::encodeName(fullPath);
    struct stat named = {};
    // Not reached by a name in a folder (a link in /proc to an open file), or
    // changed meanwhile: only the open file is sure to be the right one.
    if (followLinks(target) != 0 || ::stat(target.constData(), &named) != 0 || !sameFile(named, old))
        return false;
    removeLeftovers(folderOf(target), &old);
    // A folder this user cannot write refuses it, a setgid folder or another
    // owner shows in what the new file gets.
    Temporary file(folderOf(target), 0600);
    if (!file.isOpen())
        return false;
    const mode_t mode = old.st_mode & 07777;
    struct stat made = {};
    if (::fstat(file.fd(), &made) != 0 || made.st_uid != old.st_uid || made.st_gid != old.st_gid
        || !copyAttributeFlags(oldFd, file.fd()) || !copyExtendedAttributes(oldFd, file.fd())
        || ::fchmod(file.fd(), mode) != 0 || ::fstat(file.fd(), &made) != 0 || (made.st_mode & 07777) != mode
        || !sameExtendedAttributes(oldFd, file.fd()))
        return false;
    writeWhole(file, bytes);
    if (!file.replace(target))
        return false;
    syncFolder(file.folder());
    return true;
}

void writeInPlace(int fd, const QByteArray &bytes)
{
    // A file size limit would cut the new list short after the old one is gone.
    rlimit limit = {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && rlim_t(bytes.size()) > limit.rlim_cur)
        streamWriteError();
    // Room for the new content first, so that a full disk fails before the
    // old content is touched. A file system that cannot reserve says so, and
    // the write goes ahead without.
    if (!bytes.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0
        && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO))
        streamWriteError();
    if (!writeAll(fd, bytes))
        streamWriteError();
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || (info.st_size > bytes.size() && ::ftruncate(fd, off_t(bytes.size())) != 0))
        streamWriteError();
    if (::fsync(fd) != 0 && errno != EINVAL)
        streamWriteError();
}

} // namespace

int followLinks(QByteArray &path)
{
    for (int hops = 0;; ++hops) {
        struct stat info = {};
        if (::lstat(path.constData(), &info) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(info.st_mode))
            return 0;
        if (hops == 40)
            return ELOOP;
        if (const int error = mayFollow(path, info))
            return error;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return errno;
        if (length == target.size())
            return ENAMETOOLONG;
        target.truncate(length);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
}

QByteArray fontListBytes(const QStringList &names)
{
    QByteArray bytes;
    for (QString name : names) {
        name.replace(QLatin1String("\r\n"), QLatin1String(" "));
        name.replace(QLatin1Char('\r'), QLatin1Char(' '));
        name.replace(QLatin1Char('\n'), QLatin1Char(' '));
        bytes += name.toLocal8Bit();
        bytes += "\r\n";
    }
    return bytes;
}

void ignoreWriteSignals()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

void waitForFileBeingSaved()
{
    while (filesBeingSaved.load() > 0 && monotonicNs() < fileSavedByNs.load()) {
        const timespec pause = {0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
}

int descriptorsToSpare(int count)
{
    std::vector<int> opened;
    int error = 0;
    while (int(opened.size()) < count && !error) {
        const int fd = ::eventfd(0, EFD_CLOEXEC);
        if (fd >= 0)
            opened.push_back(fd);
        else
            error = errno;
    }
    for (const int fd : opened)
        ::close(fd);
    return error;
}

void writeFontList(const QString &path, const QStringList &names)
{
    const QDeadlineTimer deadline(fontListTimeLimitMs);
    const std::int64_t deadlineNs = monotonicNs() + std::int64_t(fontListTimeLimitMs) * 1000000;
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    const QByteArray bytes = fontListBytes(names);

    // Another program may make the file between finding it missing and
    // creating it: then it is saved over as one that was there.
    for (int attempt = 0;; ++attempt) {
        // Opened as any program opens a file, links followed: this is where a
        // file this user may not write is refused, and where a pipe nobody
        // reads says so at once instead of waiting for a reader.
        const Descriptor existing(
            ::open(QFile::encodeName(fullPath).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!existing.isOpen()) {
            if (errno != ENOENT)
                cannotCreate(fullPath, errno);
            const SavingFile saving(deadlineNs);
            if (createFile(fullPath, bytes))
                return;
            if (attempt == 10)
                cannotCreate(fullPath, EEXIST);
            continue;
        }
        struct stat info = {};
        if (::fstat(existing.get(), &info) != 0)
            cannotCreate(fullPath, errno);
        if (const int error = protectedInStickyFolder(fullPath, info))
            cannotCreate(fullPath, error);
        if (!S_ISREG(info.st_mode)) {
            // A device, pipe or socket stays what it is. One that does not take
            // the list in time (a reader that stopped reading) fails the save.
            if (!writeAll(existing.get(), bytes, deadline) || (S_ISBLK(info.st_mode) && ::fsync(existing.get()) != 0))
                streamWriteError();
            return;
        }
        const SavingFile saving(deadlineNs);
        ::fcntl(existing.get(), F_SETFL, ::fcntl(existing.get(), F_GETFL) & ~O_NONBLOCK);
        if (!replaceFile(fullPath, existing.get(), info, bytes))
            writeInPlace(existing.get(), bytes);
        return;
    }
}

bool writeFontListAside(const QString &path, const QStringList &names)
{
    struct Save
    {
        QString path;
        QStringList names;
        std::atomic<bool> done{false};
        std::exception_ptr error;
        QEventLoop *loop = nullptr; // touched on this thread only
    };
    const auto save = std::make_shared<Save>();
    save->path = path;
    save->names = names;

    // A thread of the system's, not a QThread: Qt ends the program when a
    // thread of its own cannot have the descriptor that wakes it (a process
    // at its limit of open files), and this one needs no event loop. Its
    // stack is small, so that it starts where memory is short.
    pthread_attr_t attributes;
    if (const int error = ::pthread_attr_init(&attributes))
        cannotCreate(QFileInfo(path).absoluteFilePath(), error);
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    ::pthread_attr_setstacksize(&attributes, saveThreadStackSize);
    // The signals that end the program are handled elsewhere, never on the
    // thread a handler may wait for.
    sigset_t ending;
    sigset_t previous;
    sigemptyset(&ending);
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGALRM})
        sigaddset(&ending, signalNumber);
    ::pthread_sigmask(SIG_BLOCK, &ending, &previous);
    auto *handed = new std::shared_ptr<Save>(save);
    pthread_t thread;
    const int started = ::pthread_create(
        &thread, &attributes,
        [](void *argument) -> void * {
            const std::unique_ptr<std::shared_ptr<Save>> held(static_cast<std::shared_ptr<Save> *>(argument));
            const std::shared_ptr<Save> save = *held;
            try {
                writeFontList(save->path, save->names);
            } catch (...) {
                save->error = std::current_exception();
            }
            save->done.store(true, std::memory_order_release);
            // Posted to the application object, which outlives any wait for it.
            QCoreApplication *const application = exiting.load() ? nullptr : QCoreApplication::instance();
            if (application)
                QMetaObject::invokeMethod(
                    application,
                    [save] {
                        if (save->loop)
                            save->loop->quit();
                    },
                    Qt::QueuedConnection);
            return nullptr;
        },
        handed);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::pthread_attr_destroy(&attributes);
    if (started != 0) {
        delete handed;
        cannotCreate(QFileInfo(path).absoluteFilePath(), started);
    }

    QEventLoop loop;
    save->loop = &loop;
    if (!save->done.load(std::memory_order_acquire))
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    save->loop = nullptr;
    // The program ends before the save does; the end waits for the file.
    if (!save->done.load(std::memory_order_acquire))
        return false;
    if (save->error)
        std::rethrow_exception(save->error);
    return true;
}

} // namespace orvane

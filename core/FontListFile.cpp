// SPDX-License-Identifier: MIT
#include "FontListFile.h"

#include "TextFormats.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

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

// The path symbolic links lead to, followed as open() follows them (with the
// kernel's limit of 40 links); the file there need not exist. 0 or an errno.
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

// Short whatever the target's name: a name of 255 bytes still gets one.
QByteArray randomNameIn(const QByteArray &folder)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = folder + "/.orvane-";
    for (int i = 0; i < 8; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

void syncFolder(const QByteArray &folder)
{
    const Descriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.isOpen())
        ::fsync(directory.get());
}

// A file being written in a folder before it takes its final name. Where the
// file system allows, it has no name at all until then, so a process killed
// meanwhile leaves nothing behind; elsewhere it has a hidden one.
class Temporary
{
public:
    // The mode as open() takes it: the umask and the folder's default ACL apply.
    // On failure isOpen() is false and errno says why.
    Temporary(QByteArray folder, mode_t mode)
        : m_folder(std::move(folder))
    {
        m_fd = ::open(m_folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (m_fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return;
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = randomNameIn(m_folder);
            m_fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, mode);
            if (m_fd >= 0) {
                m_name = std::move(name);
                return;
            }
            if (errno != EEXIST)
                return;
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
        return true;
    }

    QByteArray m_folder;
    QByteArray m_name;
    int m_fd = -1;
};

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

void writeWhole(const Temporary &file, const QByteArray &bytes)
{
    if (!writeAll(file.fd(), bytes) || ::fsync(file.fd()) != 0)
        streamWriteError();
}

void createFile(const QString &fullPath, const QByteArray &bytes)
{
    QByteArray target = QFile::encodeName(fullPath);
    // A link that leads nowhere yet makes the file it points to.
    if (const int error = followLinks(target))
        cannotCreate(fullPath, error);
    Temporary file(folderOf(target), 0666);
    if (!file.isOpen())
        cannotCreate(fullPath, errno);
    writeWhole(file, bytes);
    if (!file.create(target))
        cannotCreate(fullPath, errno);
    syncFolder(file.folder());
}

// Writes the list beside the file and renames it over the file, where that
// changes nothing of the file but its content. Returns false, with nothing
// changed, where it would change more.
bool replaceFile(const QString &fullPath, const struct stat &old, const QByteArray &bytes)
{
    // Other names would keep the old content.
    if (old.st_nlink != 1)
        return false;
    QByteArray target = QFile::encodeName(fullPath);
    struct stat named = {};
    // Not reached by a name in a folder (a link in /proc to an open file), or
    // changed meanwhile: only the open file is sure to be the right one.
    if (followLinks(target) != 0 || ::stat(target.constData(), &named) != 0 || named.st_dev != old.st_dev
        || named.st_ino != old.st_ino)
        return false;
    // A folder this user cannot write refuses it, a setgid folder or another
    // owner shows in what the new file gets.
    Temporary file(folderOf(target), 0600);
    if (!file.isOpen())
        return false;
    const mode_t mode = old.st_mode & 07777;
    struct stat made = {};
    if (::fstat(file.fd(), &made) != 0 || made.st_uid != old.st_uid || made.st_gid != old.st_gid
        || ::fchmod(file.fd(), mode) != 0 || ::fstat(file.fd(), &made) != 0 || (made.st_mode & 07777) != mode)
        return false;
    writeWhole(file, bytes);
    if (!file.replace(target))
        return false;
    syncFolder(file.folder());
    return true;
}

void writeInPlace(int fd, const QByteArray &bytes)
{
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

void writeFontList(const QString &path, const QStringList &names)
{
    // A file size limit, or a pipe whose reader goes away, would otherwise kill
    // the process in the middle of the write instead of letting us report it.
    static const bool ignoreWriteSignals = (std::signal(SIGXFSZ, SIG_IGN), std::signal(SIGPIPE, SIG_IGN), true);
    Q_UNUSED(ignoreWriteSignals);

    const QString fullPath = QFileInfo(path).absoluteFilePath();
    const QByteArray bytes = fontListBytes(names);

    // Opened as any program opens a file, links followed: this is where a file
    // this user may not write is refused, and where a pipe nobody reads says so
    // at once instead of waiting for a reader.
    const Descriptor existing(
        ::open(QFile::encodeName(fullPath).constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!existing.isOpen()) {
        if (errno != ENOENT)
            cannotCreate(fullPath, errno);
        createFile(fullPath, bytes);
        return;
    }
    struct stat info = {};
    if (::fstat(existing.get(), &info) != 0)
        cannotCreate(fullPath, errno);
    // From here a reader that is slow to take the list is waited for, as a
    // slow disk would be.
    ::fcntl(existing.get(), F_SETFL, ::fcntl(existing.get(), F_GETFL) & ~O_NONBLOCK);
    if (!S_ISREG(info.st_mode)) {
        // A device, pipe or socket stays what it is.
        if (!writeAll(existing.get(), bytes) || (S_ISBLK(info.st_mode) && ::fsync(existing.get()) != 0))
            streamWriteError();
        return;
    }
    if (!replaceFile(fullPath, info, bytes))
        writeInPlace(existing.get(), bytes);
}

} // namespace orvane

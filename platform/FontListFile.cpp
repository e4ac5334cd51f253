/*
 * Builds the whole list in memory, writes it to a temporary file beside the target, and renames
 * that over the target once the data is on disk. An exception before the rename lets the
 * TemporaryFile destructor remove the partial file. Failures to create or rename carry the
 * system's reason; failures while writing share one fixed message.
 */
#include "FontListFile.h"

#include "RtlFormat.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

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

class TemporaryFile
{
public:
    explicit TemporaryFile(QByteArray pattern)
        : m_path(std::move(pattern))
    {
        // mkstemp() fills in the X's in m_path itself, so path() gives the real name from here on.
        m_fd = ::mkstemp(m_path.data());
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_kept)
            ::unlink(m_path.constData());
    }
    int fd() const { return m_fd; }
    const QByteArray &path() const { return m_path; }
    bool close()
    {
        const int fd = m_fd;
        // Cleared even if close() fails, so the destructor cannot close a number that may by then
        // belong to another file.
        m_fd = -1;
        return ::close(fd) == 0;
    }
    void keep() { m_kept = true; }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_kept = false;
};

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // write() may take only part: of 10 bytes perhaps 4, and the next round offers the other
        // 6. Zero counts as failure, or the loop might never end.
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

QByteArray fontListBytes(const QStringList &names)
{
    QByteArray bytes;
    for (QString name : names) {
        // Pairs go first, so that a CR LF becomes one space instead of two.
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
    // A file size limit would otherwise kill the process in the middle of
    // the write instead of letting us report it.
    static const bool ignoreFileSizeSignal = (std::signal(SIGXFSZ, SIG_IGN), true);
    Q_UNUSED(ignoreFileSizeSignal);

    const QString fullPath = QFileInfo(path).absoluteFilePath();
    // Saving over a link replaces what it points to, not the link itself.
    QFileInfo info(fullPath);
    for (int hops = 0; info.isSymLink() && hops < 40; ++hops)
        info = QFileInfo(info.symLinkTarget());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // In the target's own folder, since rename() cannot cross file systems.
    TemporaryFile temporary(QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName()
                                              + QLatin1String(".XXXXXX")));
    if (temporary.fd() < 0)
        cannotCreate(fullPath, errno);

    // Keep the mode of the file being replaced; a new file gets what a plain
    // create would give it.
    struct stat existing {};
    mode_t mode = 0;
    if (::stat(target.constData(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, so it is put back at once. With 022 a new file
        // gets 0644, where mkstemp() would leave 0600.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(temporary.fd(), mode);

    // Synced before the rename, so that a power cut does not leave the target's name on a file
    // whose data never arrived.
    if (!writeAll(temporary.fd(), fontListBytes(names)) || ::fsync(temporary.fd()) != 0)
        streamWriteError();
    if (!temporary.close())
        streamWriteError();
    if (::rename(temporary.path().constData(), target.constData()) != 0)
        cannotCreate(fullPath, errno);
    temporary.keep();
}

} // namespace orvane

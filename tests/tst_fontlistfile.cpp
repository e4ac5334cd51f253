// SPDX-License-Identifier: MIT
#include "FontListFile.h"

#include "coretestsupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Set in the environment of a copy of this program that only saves the list
// there and prints the error, if any.
constexpr char saveToVariable[] = "ORVANE_SAVE_TO";
// With it, the list is long enough for the save to be caught in the middle.
constexpr char longListVariable[] = "ORVANE_SAVE_LONG_LIST";
// The copy that initMain runs and the parent test are the same program, so both sides take the
// list's size from these constants.
constexpr int longListNames = 16;
constexpr int longListNameLength = 1 << 20;
// Each name is plain x, one byte per character in UTF-8, and the + 2 is its CR LF: 16 * (1048576 +
// 2) = 16777248 bytes. writesTemporaryFile takes a smaller file for one still being written, so
// this must equal what the long list really produces.
constexpr qint64 longListSize = qint64(longListNames) * (longListNameLength + 2);
// With it, the save runs under this file size limit (ulimit -f) in bytes.
constexpr char fileSizeLimitVariable[] = "ORVANE_SAVE_FILE_SIZE_LIMIT";
// With it, the list is many lines of this name.
constexpr char nameVariable[] = "ORVANE_SAVE_NAME";
// Used on both sides: initMain builds the list from it in the copy, and
// twoSavesOfOneNewFileBothSucceed builds the bytes it expects.
constexpr int namedListLines = 2000;
// With it, the copy saves once for every line on its standard input, and
// answers each with the error, if any, and a line end.
constexpr char onInputVariable[] = "ORVANE_SAVE_ON_INPUT";

// What the copy saves unless longListVariable or nameVariable asks for another list. savedBytes
// must stay the encoded form of these names.
const QStringList savedNames{QStringLiteral("Arial"), QStringLiteral("Default")};
// 7 + 9 = 16 bytes. The size limit cases allow one byte less, so this list just fails to fit.
const QByteArray savedBytes("Arial\r\nDefault\r\n");
// Differs from savedBytes, so the content alone tells which list a file holds. At 15 bytes it
// still fits the limit of 16 - 1 that some cases set.
const QByteArray previousBytes("previous list\r\n");

// The result is a temporary: constData() on it is good until the end of the full expression,
// enough for one system call. Code that needs the pointer longer keeps the array in a variable.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Everything under the folder, hidden entries included: a left-over temporary
// file must show up.
QStringList entries(const QString &folder)
{
    QStringList found;
    // QDir::System brings in pipes, sockets, devices and dangling links, which the cases build and
    // AllEntries alone would leave out. Links to folders are listed but not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    // A folder is read in no particular order, and callers compare the lists with QCOMPARE.
    found.sort();
    return found;
}

// Who saves. CI runs as root, for whom permissions do not apply: an ordinary
// user is then "nobody".
enum class Saver { Self, Ordinary, Root };

// What becomes of the file the list ends up in.
enum class Outcome {
    // Nothing could be reached at the path before. Afterwards it holds savedBytes, with mode 0666
    // less the umask and the saver as owner.
    Created,
    Replaced, // a new file in its place, with its mode, owner and group
    InPlace,  // the same file, new content
    // Also used where there is no file to reach at all, as with the link loop: then it must still
    // be unreachable.
    Unchanged,
    Special, // a device, pipe or socket, still the same one
};

// The stage of one save case. savingKeepsWhoseFileItIs fills in folder, the other user's ids and
// saverUid, the case's build function sets the rest, and the runner then compares the state before
// and after the save. The descriptors and undo are released by the runner's scope guard, so a
// build function may stop halfway.
struct Fixture
{
    QString folder;    // the saver's
    QString typed;     // what the user saves to
    QString file;      // where the list ends up
    // Stays 0 when the saver is the ordinary user: the other user is then root, which runs the
    // test, and files listed in foreign simply remain root's.
    uint otherUid = 0; // someone other than the saver, when the test runs as root
    uint otherGid = 0;
    uint saverUid = 0;
    // Full paths, compared as strings by chownAll, so they must be spelled as in() builds them.
    QStringList foreign; // stays the test's own, not the saver's
    // The read end of a pipe, or -1. If the save is expected to succeed, the runner reads the list
    // back from it.
    int reader = -1;
    int held = -1;         // an open file the test keeps locked
    // Relative to folder, like the result of entries(), from which the runner takes them away to
    // get the expected listing.
    QStringList leftOver;  // entries the save takes away
    // Negative means no limit.
    qint64 sizeLimit = -1; // the saver's file size limit
    // Puts back a setting of the whole machine. It runs from the scope guard, so also when the
    // case fails or is skipped.
    std::function<void()> undo;
    // When not empty, the case is skipped, with this text completing "this machine has no".
    QString missing; // something this machine does not have
};

// The name may contain slashes, as in "locked/Fonts.txt"; nothing is checked or created here.
QString in(const Fixture &fixture, const QString &name)
{
    return fixture.folder + QLatin1Char('/') + name;
}

void previousFile(const QString &path, mode_t mode = 0644)
{
    QVERIFY(orvane::test::writeFileBytes(path, previousBytes));
    // The mode is set afterwards because the umask would trim it at creation, and because a file
    // made 0444 could not then be written by an ordinary user.
    QCOMPARE(::chmod(encoded(path).constData(), mode), 0);
}

// The target is stored as given: a relative one is resolved from the folder the link is in, not
// from the test's working directory.
void symbolicLink(const char *target, const QString &path)
{
    QCOMPARE(::symlink(target, encoded(path).constData()), 0);
}

void existingFile(Fixture &f, mode_t mode)
{
    f.typed = f.file = in(f, QStringLiteral("Fonts.txt"));
    previousFile(f.file, mode);
}

void fileInReadOnlyFolder(Fixture &f)
{
    // Leaves typed unset: one case saves to the file itself, another through links to it.
    QVERIFY(QDir(f.folder).mkdir(QStringLiteral("locked")));
    f.file = in(f, QStringLiteral("locked/Fonts.txt"));
    previousFile(f.file);
    // Comes last, since an ordinary user could not create the file in a folder without write
    // permission. unlockAll gives the permission back before the folder is removed.
    QCOMPARE(::chmod(encoded(in(f, QStringLiteral("locked"))).constData(), 0555), 0);
}

// A link to a character device like the one named. As root, to a node of our
// own in the folder: a save gone wrong would ruin the machine's own device for
// every program (an ordinary user cannot replace it).
void linkToDevice(Fixture &f, const char *device)
{
    struct stat machine = {};
    // stat() follows links, so the name may itself be a link, but what it leads to must be a
    // character device.
    if (::stat(device, &machine) != 0 || !S_ISCHR(machine.st_mode)) {
        f.missing = QString::fromLatin1(device);
        return;
    }
    // Without root the link leads to the machine's own device, outside the fixture's folder.
    f.file = QString::fromLatin1(device);
    if (::geteuid() == 0) {
        f.file = in(f, QStringLiteral("device"));
        // The same device number gives the same driver, so a node made for /dev/full refuses
        // writes just as the original does.
        QCOMPARE(::mknod(encoded(f.file).constData(), S_IFCHR | 0666, machine.st_rdev), 0);
        // A file system mounted with nodev lets the node be made but refuses to open it. That
        // shows only by trying, and the case is then skipped instead of failing.
        const int opened = ::open(encoded(f.file).constData(), O_WRONLY | O_CLOEXEC);
        if (opened < 0) {
            f.missing = QStringLiteral("devices outside /dev");
            return;
        }
        ::close(opened);
    }
    f.typed = in(f, QStringLiteral("link"));
    QCOMPARE(::symlink(encoded(f.file).constData(), encoded(f.typed).constData()), 0);
}

void namedPipe(Fixture &f)
{
    f.typed = f.file = in(f, QStringLiteral("pipe"));
    // Opening this pipe for writing without O_NONBLOCK waits for a reader. A save that did so
    // would hang, which saveInCopy turns into a failure after its time limit.
    QCOMPARE(::mkfifo(encoded(f.file).constData(), 0666), 0);
}

// Shrunk to a page and filled, with a reader that never reads.
void stuffedPipe(Fixture &f)
{
    namedPipe(f);
    // The reader must come first: a non-blocking open for writing fails with ENXIO while nobody
    // has the pipe open for reading. With O_NONBLOCK this open returns at once, though there is no
    // writer yet.
    f.reader = ::open(encoded(f.file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(f.reader >= 0);
    const int writer = ::open(encoded(f.file).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(writer >= 0);
    ::fcntl(writer, F_SETPIPE_SZ, 4096);
    // Writes of up to PIPE_BUF bytes go in whole or not at all, so the loop ends with the pipe
    // full: at 4096 bytes, eight blocks fit and the ninth write fails with EAGAIN. The bytes stay
    // after the writer is closed, because f.reader keeps the pipe open.
    const QByteArray block(512, 'p');
    while (::write(writer, block.constData(), size_t(block.size())) > 0) {
    }
    ::close(writer);
}

// A named user's entry, as setfacl writes it into the attribute: the group
// bits of the mode become the mask (rw), the owning group keeps read only.
QByteArray accessListWithNamedUser(uint uid)
{
    // The binary form the kernel takes for system.posix_acl_access: a 4-byte version, then 8 bytes
    // per entry (tag, permissions, id), little-endian. Five entries make 4 + 5 * 8 = 44 bytes.
    QByteArray list;
    // Lowest byte first, whatever the machine's own order: 65534, or 0xfffe, becomes fe ff 00 00.
    const auto add32 = [&](quint32 value) {
        for (int i = 0; i < 4; ++i)
            list += char((value >> (8 * i)) & 0xff);
    };
    // Permissions are the usual bits: 4 read, 2 write, so 6 is both.
    const auto entry = [&](quint16 tag, quint16 permissions, quint32 id) {
        list += char(tag & 0xff);
        list += char(tag >> 8);
        list += char(permissions & 0xff);
        list += char(permissions >> 8);
        add32(id);
    };
    // The version of the attribute's layout, not a count of entries.
    add32(2);
    // Entries that name nobody carry the undefined id, all bits set. The order of the entries
    // matters: the kernel refuses a list whose tags are out of sequence.
    entry(0x01, 6, quint32(-1)); // owner rw
    entry(0x02, 6, uid);         // named user rw
    entry(0x04, 4, quint32(-1)); // owning group r
    // The mask shows up as the group bits of the mode, so a 0640 file reads as 0660 once it has
    // this list. A save that copied the mode but not the list would give the owning group write
    // permission.
    entry(0x10, 6, quint32(-1)); // mask rw
    entry(0x20, 0, quint32(-1)); // others nothing
    return list;
}

// Returns -1 where the file cannot be opened or has no such flags. The runner compares the values
// before and after a save, so a socket, for instance, gives -1 both times and passes.
int attributeFlags(const QString &path)
{
    // O_NONBLOCK matters for the pipe cases: without it, opening a pipe to read would wait for a
    // writer.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = -1;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = -1;
    if (fd >= 0)
        ::close(fd);
    return flags;
}

bool addAttributeFlag(const QString &path, int flag)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    // Reads the flags first and adds to them, since FS_IOC_SETFLAGS replaces the whole set. The
    // comma expression updates flags just before its address is passed, and is reached only if the
    // read succeeded.
    const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
                      && ::ioctl(fd, FS_IOC_SETFLAGS, (flags |= flag, &flags)) == 0;
    if (fd >= 0)
        ::close(fd);
    // Read back from the file, so success means that the flag is really there and not merely that
    // the call was accepted.
    return done && (attributeFlags(path) & flag);
}

// All attributes that can be read, by name. Access control lists are among them, as
// system.posix_acl_access, so one comparison of two maps covers both. A map makes the order of
// listing irrelevant.
QMap<QByteArray, QByteArray> extendedAttributes(const QString &path)
{
    QMap<QByteArray, QByteArray> attributes;
    // 65536 is the limit Linux sets for a list of names and for a single value, so neither buffer
    // can be too short.
    QByteArray names(65536, '\0');
    const ssize_t listed = ::listxattr(encoded(path).constData(), names.data(), size_t(names.size()));
    // A failed call returns -1, which becomes an empty list here; the buffer's zero bytes must not
    // be taken for names.
    names.truncate(qMax<ssize_t>(listed, 0));
    // The names each end in a zero byte, so the split gives one empty piece at the end: "a\0b\0"
    // becomes "a", "b" and "". The check before the insert drops it.
    for (const QByteArray &name : names.split('\0')) {
        QByteArray value(65536, '\0');
        const ssize_t size =
            ::getxattr(encoded(path).constData(), name.constData(), value.data(), size_t(value.size()));
        if (!name.isEmpty() && size >= 0)
            attributes.insert(name, value.left(size));
    }
    return attributes;
}

// An access list with a named user, an attribute of the user's, and the
// no-dump flag (chattr +d).
void fileWithAccessListAndAttributes(Fixture &f)
{
    // Starts at 0640, but setting the access list turns the group bits into its mask, so the
    // runner records 0660 as the mode to be kept.
    existingFile(f, 0640);
    const QByteArray list = accessListWithNamedUser(65534);
    const QByteArray path = encoded(f.file);
    // A file system without access lists refuses here. That is a property of the machine, so the
    // case is skipped and not failed.
    if (::setxattr(path.constData(), "system.posix_acl_access", list.constData(), size_t(list.size()), 0) != 0) {
        f.missing = QStringLiteral("access control lists here");
        return;
    }
    if (::setxattr(path.constData(), "user.orvane.note", "kept", 4, 0) != 0) {
        f.missing = QStringLiteral("user attributes here");
        return;
    }
    if (!addAttributeFlag(f.file, FS_NODUMP_FL))
        f.missing = QStringLiteral("attribute flags here");
}

// Tied to the save itself: the case of a killed save passes only if writeFontList knows files with
// this prefix as its own.
constexpr char unfinishedSavePrefix[] = ".orvane-unfinished-save-";

// A hidden file as a save leaves it when killed between naming its new content
// and renaming it into place: its kind of name, and marked with the device and
// inode of the file it was made as (itself, unless `markedAs` names another).
QString unfinishedSave(Fixture &f, const char *letters, const QString &markedAs = QString())
{
    // The path is returned even when marking fails; f.missing then tells the runner to skip the
    // case.
    const QString path = in(f, QString::fromLatin1(unfinishedSavePrefix) + QString::fromLatin1(letters));
    previousFile(path);
    struct stat file = {};
    if (::stat(encoded(markedAs.isEmpty() ? path : markedAs).constData(), &file) != 0)
        return path;
    // Device and inode in decimal with a colon between, such as 2049:77. A copy of the file keeps
    // the text but has another inode, so its mark no longer fits it.
    const QByteArray mark = QByteArray::number(quint64(file.st_dev)) + ':' + QByteArray::number(quint64(file.st_ino));
    if (::setxattr(encoded(path).constData(), "user.orvane.unfinished-save", mark.constData(), size_t(mark.size()), 0)
        != 0)
        f.missing = QStringLiteral("user attributes here");
    return path;
}

// fs.protected_regular at 2 while the case runs: root cannot change it in
// every container, and then the machine does not have it.
void protectedRegularFiles(Fixture &f)
{
    const QString setting = QStringLiteral("/proc/sys/fs/protected_regular");
    // Kept exactly as read, with its line end, to be written back later; comparisons use the
    // trimmed form.
    const QByteArray before = orvane::test::readFileBytes(setting);
    if (before.trimmed() != "2") {
        if (!orvane::test::writeFileBytes(setting, "2\n")) {
            f.missing = QStringLiteral("fs.protected_regular=2 (it cannot be set)");
            return;
        }
        // Set only if the value was really changed. Both captures are copies, because the function
        // runs long after this one has returned.
        f.undo = [setting, before] { orvane::test::writeFileBytes(setting, before); };
    }
}

// Another user's file anyone may write, in a sticky folder others may write.
void anotherUsersFileInStickyFolder(Fixture &f, mode_t folderMode)
{
    // Comes before the file is made, and on failure nothing more is built, as the kernel would not
    // answer as the check below expects.
    protectedRegularFiles(f);
    if (!f.missing.isEmpty())
        return;
    // At 2 the setting covers sticky folders that only the group may write (01770) as well as
    // those open to all (01777). At 1 the group's folder would not be covered.
    QCOMPARE(::chmod(encoded(f.folder).constData(), folderMode), 0);
    existingFile(f, 0666);
    QCOMPARE(::chown(encoded(f.file).constData(), f.otherUid, f.otherGid), 0);
    // What the kernel answers any program that opens it to save over it.
    const int opened = ::open(encoded(f.file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (opened >= 0)
        ::close(opened);
    // Confirms the premise before the save is tried: the kernel refuses even root here. errno is
    // still that of open(), since close() is called only when open() succeeded.
    QCOMPARE(opened < 0 ? errno : 0, EACCES);
}

// 251 + 4 = 255 bytes, the longest name a Linux file system commonly takes. A temporary name made
// by adding to this one would be too long.
const QString longName = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");

// One row of the table that savingKeepsWhoseFileItIs runs. The row gives the stage, the expected
// message and the expected kind of result; modes, owners and attributes to be kept are read from
// the stage itself.
struct SaveCase
{
    const char *tag;
    Saver saver;
    bool otherUser; // needs root: to give a file to another user, or to set what only root may set
    // A plain function pointer, so the lambdas in the table cannot capture anything: whatever they
    // need comes through the Fixture.
    void (*build)(Fixture &);
    // nullptr when the save must succeed. "Stream write error" is compared as it stands, any other
    // text becomes the end of a "Cannot create file" message.
    const char *error; // the system's description, or the whole message of a write error
    Outcome outcome;
};

// The test gets each row by its index, so rows can be added or moved freely, but tags should stay
// distinct to tell results apart.
const SaveCase saveCases[] = {
    {"new file", Saver::Self, false, [](Fixture &f) { f.typed = f.file = in(f, QStringLiteral("Fonts.txt")); }, nullptr,
     Outcome::Created},
    {"own file, its only link", Saver::Self, false, [](Fixture &f) { existingFile(f, 0640); }, nullptr,
     Outcome::Replaced},
    {"own file of an ordinary user", Saver::Ordinary, false, [](Fixture &f) { existingFile(f, 0604); }, nullptr,
     Outcome::Replaced},
    {"read-only file", Saver::Ordinary, false, [](Fixture &f) { existingFile(f, 0444); }, "Permission denied",
     Outcome::Unchanged},
    {"another user's file without write permission", Saver::Ordinary, true,
     [](Fixture &f) {
         existingFile(f, 0644);
         // The file stays root's while the folder becomes the saver's. The saver could therefore
         // rename a new file over it, and the case demands that the save respects the file's own
         // permissions instead.
         f.foreign << f.file;
     },
     "Permission denied", Outcome::Unchanged},
    {"writable file in a read-only folder", Saver::Ordinary, false,
     [](Fixture &f) {
         fileInReadOnlyFolder(f);
         // No new file can be made beside this one, so the list can get there only by writing into
         // the existing file.
         f.typed = f.file;
     },
     nullptr, Outcome::InPlace},
    {"file with another hard link", Saver::Self, false,
     [](Fixture &f) {
         existingFile(f, 0644);
         // Renaming a new file into place would leave Other.txt with the old list and split the
         // two names. The link count of 2 and the inode must both stay.
         QCOMPARE(::link(encoded(f.file).constData(), encoded(in(f, QStringLiteral("Other.txt"))).constData()), 0);
     },
     nullptr, Outcome::InPlace},
    {"another user's writable file", Saver::Ordinary, true,
     [](Fixture &f) {
         existingFile(f, 0666);
         // A new file would belong to the saver, who cannot give it back to root. Writing in place
         // keeps the owner.
         f.foreign << f.file;
     },
     nullptr, Outcome::InPlace},
    {"root over another user's file", Saver::Root, true,
     [](Fixture &f) {
         existingFile(f, 0644);
         // chownAll is not called when the saver is root, so the owner is given here, after the
         // file has been written.
         QCOMPARE(::chown(encoded(f.file).constData(), f.otherUid, f.otherGid), 0);
     },
     nullptr, Outcome::InPlace},
    {"setgid folder of another group", Saver::Root, true,
     [](Fixture &f) {
         // In a setgid folder new files take the folder's group, here the other user's.
         QCOMPARE(::chown(encoded(f.folder).constData(), uid_t(-1), f.otherGid), 0);
         QCOMPARE(::chmod(encoded(f.folder).constData(), 02775), 0);
         existingFile(f, 0644);
         // The file itself was created in that folder and took its group, so it is put back into
         // root's. A replacement would come out with the folder's group, not this one.
         QCOMPARE(::chown(encoded(f.file).constData(), uid_t(-1), ::getegid()), 0);
     },
     nullptr, Outcome::InPlace},
    {"link to own file", Saver::Self, false,
     [](Fixture &f) {
         QVERIFY(QDir(f.folder).mkdir(QStringLiteral("sub")));
         f.file = in(f, QStringLiteral("sub/real.txt"));
         previousFile(f.file, 0640);
         f.typed = in(f, QStringLiteral("link.txt"));
         symbolicLink("sub/real.txt", f.typed);
     },
     nullptr, Outcome::Replaced},
    {"links to a file in a read-only folder", Saver::Ordinary, false,
     [](Fixture &f) {
         fileInReadOnlyFolder(f);
         // A chain of two: first leads to second, second to locked/Fonts.txt. The links are in a
         // writable folder, so judging by the folder of the typed name would give the wrong
         // answer.
         symbolicLink("locked/Fonts.txt", in(f, QStringLiteral("second")));
         f.typed = in(f, QStringLiteral("first"));
         symbolicLink("second", f.typed);
     },
     nullptr, Outcome::InPlace},
    {"dangling link", Saver::Self, false,
     [](Fixture &f) {
         f.typed = in(f, QStringLiteral("link.txt"));
         f.file = in(f, QStringLiteral("made.txt"));
         // made.txt does not exist yet. The save must create it where the link points, leaving the
         // link in place.
         symbolicLink("made.txt", f.typed);
     },
     nullptr, Outcome::Created},
    {"link loop", Saver::Self, false,
     [](Fixture &f) {
         f.typed = f.file = in(f, QStringLiteral("a"));
         symbolicLink("b", f.typed);
         // a leads to b and b back to a, so stat() fails before and after the save. The comparison
         // then rests on the message and on the folder's listing.
         symbolicLink("a", in(f, QStringLiteral("b")));
     },
     "Too many levels of symbolic links", Outcome::Unchanged},
    {"link to /dev/null", Saver::Self, false, [](Fixture &f) { linkToDevice(f, "/dev/null"); }, nullptr,
     Outcome::Special},
    {"link to /dev/full", Saver::Self, false, [](Fixture &f) { linkToDevice(f, "/dev/full"); }, "Stream write error",
     Outcome::Special},
    {"named pipe with a reader", Saver::Self, false,
     [](Fixture &f) {
         namedPipe(f);
         // Open before the save starts, so the saver finds a reader. The 16 bytes wait in the pipe
         // after the copy has exited, until the runner reads them.
         f.reader = ::open(encoded(f.file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         QVERIFY(f.reader >= 0);
     },
     nullptr, Outcome::Special},
    {"named pipe nobody reads", Saver::Self, false, namedPipe, "No such device or address", Outcome::Special},
    {"named pipe whose reader stopped reading", Saver::Self, false, stuffedPipe, "Stream write error",
     Outcome::Special},
    {"socket", Saver::Self, false,
     [](Fixture &f) {
         f.typed = f.file = in(f, QStringLiteral("socket"));
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         const QByteArray path = encoded(f.file);
         // Strictly less, so that a zero byte from the cleared structure remains after the path.
         QVERIFY(size_t(path.size()) < sizeof address.sun_path);
         std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
         const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         QVERIFY(socket >= 0);
         // bind() creates the socket's entry in the folder, and the entry stays after the
         // descriptor is closed. open() on it gives ENXIO, hence the expected message.
         const int bound = ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address);
         ::close(socket);
         QCOMPARE(bound, 0);
     },
     "No such device or address", Outcome::Special},
    {"new name of 255 bytes", Saver::Self, false, [](Fixture &f) { f.typed = f.file = in(f, longName); }, nullptr,
     Outcome::Created},
    {"existing name of 255 bytes", Saver::Self, false,
     [](Fixture &f) {
         f.typed = f.file = in(f, longName);
         previousFile(f.file);
     },
     nullptr, Outcome::Replaced},
    {"own file with an access list, attributes and flags", Saver::Self, false, fileWithAccessListAndAttributes, nullptr,
     Outcome::Replaced},
    {"ordinary user's file with an access list, attributes and flags", Saver::Ordinary, false,
     fileWithAccessListAndAttributes, nullptr, Outcome::Replaced},
    {"own file with an attribute only root may set", Saver::Ordinary, true,
     [](Fixture &f) {
         existingFile(f, 0644);
         // Setting an attribute in the security namespace takes privileges the ordinary saver
         // lacks. It cannot be carried over to a new file, so the existing file has to be kept.
         if (::setxattr(encoded(f.file).constData(), "security.orvane.test", "kept", 4, 0) != 0)
             f.missing = QStringLiteral("security attributes here");
     },
     nullptr, Outcome::InPlace},
    {"file with another hard link, list over the file size limit", Saver::Self, false,
     [](Fixture &f) {
         existingFile(f, 0644);
         QCOMPARE(::link(encoded(f.file).constData(), encoded(in(f, QStringLiteral("Other.txt"))).constData()), 0);
         // 16 - 1 = 15 bytes: a write straight into the file would stop one byte short with the
         // old list already gone. The previous list must still be whole afterwards.
         f.sizeLimit = savedBytes.size() - 1;
     },
     "Stream write error", Outcome::Unchanged},
    {"another user's file writable through its access list, list over the file size limit", Saver::Ordinary, true,
     [](Fixture &f) {
         existingFile(f, 0640);
         f.foreign << f.file;
         // Mode 0640 alone gives the saver nothing, as the file is root's; the entry for saverUid
         // is what makes it writable. The saver's id is already set when build functions run.
         const QByteArray list = accessListWithNamedUser(f.saverUid);
         if (::setxattr(encoded(f.file).constData(), "system.posix_acl_access", list.constData(), size_t(list.size()),
                        0)
             != 0)
             f.missing = QStringLiteral("access control lists here");
         f.sizeLimit = savedBytes.size() - 1;
     },
     "Stream write error", Outcome::Unchanged},
    {"hidden file a killed save left", Saver::Self, false,
     [](Fixture &f) {
         existingFile(f, 0644);
         // Marked with its own device and inode, so it counts as a true left-over, and the save is
         // expected to remove it.
         f.leftOver << QDir(f.folder).relativeFilePath(unfinishedSave(f, "k1ll3d0000000000"));
     },
     nullptr, Outcome::Replaced},
    {"hidden file of a save still under way", Saver::Self, false,
     [](Fixture &f) {
         existingFile(f, 0644);
         f.held = ::open(encoded(unfinishedSave(f, "w0rk1ng000000000")).constData(), O_RDONLY | O_CLOEXEC);
         QVERIFY(f.held >= 0);
         // The lock belongs to this open file and lasts until the runner's scope guard closes it,
         // so it is held while the copy saves. The file is not in leftOver: it must survive
         // although its mark fits.
         QCOMPARE(::flock(f.held, LOCK_EX), 0);
     },
     nullptr, Outcome::Replaced},
    // None of them is provably a left-over of a save: all stay.
    {"user's files with names like a save's", Saver::Self, false,
     [](Fixture &f) {
         existingFile(f, 0644);
         for (const char *name : {".orvane-settings", ".orvane-fontlist", ".orvane-k1ll3d00"})
             previousFile(in(f, QString::fromLatin1(name)));
         // Has the full prefix but no mark: the name alone must not be enough for removal.
         previousFile(in(f, QString::fromLatin1(unfinishedSavePrefix) + QStringLiteral("n0mark0000000000")));
     },
     nullptr, Outcome::Replaced},
    {"copy of a left-over, marked as another file", Saver::Self, false,
     [](Fixture &f) {
         existingFile(f, 0644);
         // Carries the inode of Fonts.txt, as a copy made with its attributes would carry that of
         // its source, so name and mark are there but do not fit the file.
         unfinishedSave(f, "c0py000000000000", f.file);
     },
     nullptr, Outcome::Replaced},
    {"list the user saved over a file with a save's kind of name", Saver::Self, false,
     [](Fixture &f) {
         existingFile(f, 0644);
         const QString own = in(f, QString::fromLatin1(unfinishedSavePrefix) + QStringLiteral("m1ne000000000000"));
         previousFile(own);
         try {
             // Saved by the test's own process before the copy runs. The file has a save's kind of
             // name and was written by a save, yet the next save must leave it alone.
             orvane::writeFontList(own, savedNames);
         } catch (const std::runtime_error &e) {
             QFAIL(e.what());
         }
     },
     nullptr, Outcome::Replaced},
    {"another user's file in a sticky folder anyone may write", Saver::Root, true,
     [](Fixture &f) { anotherUsersFileInStickyFolder(f, 01777); }, "Permission denied", Outcome::Unchanged},
    {"another user's file in a sticky folder its group may write", Saver::Root, true,
     [](Fixture &f) { anotherUsersFileInStickyFolder(f, 01770); }, "Permission denied", Outcome::Unchanged},
};

void chownAll(const QString &folder, uint uid, uint gid, const QStringList &except)
{
    // The folder itself comes first, as the iterator gives only what is inside it.
    QStringList paths{folder};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // All paths are collected before any owner changes, so the walk does not run over entries
    // being altered.
    while (it.hasNext())
        paths.append(it.next());
    for (const QString &path : std::as_const(paths)) {
        // lchown() changes a link itself. chown() would follow it and could give away a file
        // outside the folder, or fail on a dangling link.
        if (!except.contains(path))
            QCOMPARE(::lchown(encoded(path).constData(), uid, gid), 0);
    }
}

// The folders writable again, so that they can be removed.
void unlockAll(const QString &folder)
{
    ::chmod(encoded(folder).constData(), 0755);
    // NoSymLinks keeps chmod(), which follows links, from reaching folders elsewhere.
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::chmod(encoded(it.next()).constData(), 0755);
}

// Among the open files of the process, one in the folder other than the list
// that is still being written: it has no name yet, or not all its bytes.
bool writesTemporaryFile(qint64 pid, const QByteArray &folder, const QByteArray &list)
{
    // The entries in /proc/<pid>/fd are links to what the process has open. If the process is gone
    // there are none, and the answer is false.
    QDirIterator it(QStringLiteral("/proc/%1/fd").arg(pid), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QByteArray fd = encoded(it.next());
        char target[4096];
        // readlink() adds no zero byte, so the length it returns is used to build the string
        // below.
        const ssize_t length = ::readlink(fd.constData(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const QByteArray link(target, length);
        // The slash keeps out folders whose names merely begin the same. The second test leaves
        // out the list itself, also when its entry reads "Fonts.txt (deleted)".
        if (!link.startsWith(folder + '/') || link.startsWith(list))
            continue;
        struct stat info = {};
        // A file without a name is shown with " (deleted)" after its path. For one with a name the
        // size decides: below 16777248 bytes the long list is not complete. stat() through the
        // entry reaches the open file itself.
        if (link.endsWith(" (deleted)") || (::stat(fd.constData(), &info) == 0 && info.st_size < longListSize))
            return true;
    }
    return false;
}

// Saves in a copy of this program started with the command (the program
// and the arguments that come before it): what it reported, or nothing when
// it did not come back.
std::optional<QString> saveInCopy(const QStringList &command, QProcessEnvironment environment, const QString &typed,
                                  bool longList = false, qint64 sizeLimit = -1)
{
    // environment was passed by value, so the additions do not reach the caller's.
    environment.insert(QString::fromLatin1(saveToVariable), typed);
    if (sizeLimit >= 0)
        environment.insert(QString::fromLatin1(fileSizeLimitVariable), QString::number(sizeLimit));
    if (longList)
        environment.insert(QString::fromLatin1(longListVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    // The first item is the program to start. For the ordinary user that is whatever nobodyUser
    // gave, and this test program follows among its arguments.
    child.start(command.constFirst(), command.mid(1));
    // A save that hangs, say on a pipe, ends here after 20 seconds. The second wait collects the
    // killed process before child is destroyed.
    if (!child.waitForFinished(20000)) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    // Also catches status 4, by which the copy reports that the size limit could not be set.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        qWarning("the save ended badly: %s", child.readAllStandardError().constData());
        return std::nullopt;
    }
    // An empty string means that the save succeeded, which is different from nullopt, where there
    // was no answer.
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}

} // namespace

// The same executable plays two parts. Started plainly it runs the tests; started with
// ORVANE_SAVE_TO set it saves and exits in initMain, before any test. That allows saves as another
// user, under a limit, or killed midway, without harm to the test process.
class TestFontListFile : public QObject
{
    Q_OBJECT

public:
    // As the program does at start-up, the signals of a failed write are
    // ignored. In the copy of this program a test starts: save the list and
    // print the error.
    static void initMain()
    {
        // Done before the split, so it holds for the copy and for the tests that save in this
        // process. A write past the file size limit then fails with an error instead of ending the
        // process by a signal.
        orvane::ignoreWriteSignals();
        const QByteArray target = qgetenv(saveToVariable);
        if (target.isEmpty())
            return;
        QStringList names = savedNames;
        if (qEnvironmentVariableIsSet(longListVariable))
            names = QStringList(longListNames, QString(longListNameLength, QLatin1Char('x')));
        // Overrides the long list if both are set.
        if (qEnvironmentVariableIsSet(nameVariable))
            names = QStringList(namedListLines, qEnvironmentVariable(nameVariable));
        if (qEnvironmentVariableIsSet(fileSizeLimitVariable)) {
            const rlim_t size = qEnvironmentVariableIntValue(fileSizeLimitVariable);
            // Soft and hard limit alike, and for this process only, so the tests in the parent
            // write without it.
            const rlimit limit{size, size};
            // Going on without the limit would make the save succeed and hide the reason; the odd
            // status makes saveInCopy report a failure.
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                std::exit(4);
        }
        if (qEnvironmentVariableIsSet(onInputVariable)) {
            char line[16];
            // The parent sends bare line ends, one per save. The loop ends when the parent closes
            // the channel, which is how the copy is told to stop.
            while (std::fgets(line, sizeof line, stdin)) {
                try {
                    orvane::writeFontList(QString::fromLocal8Bit(target), names);
                } catch (const std::runtime_error &e) {
                    std::fputs(e.what(), stdout);
                }
                std::fputc('\n', stdout);
                // Output to a pipe is held back until the buffer is full. Without the flush the
                // parent would wait for an answer while the copy waits for its next line.
                std::fflush(stdout);
            }
            std::exit(0);
        }
        try {
            orvane::writeFontList(QString::fromLocal8Bit(target), names);
        } catch (const std::runtime_error &e) {
            std::fputs(e.what(), stdout);
        }
        // Must not return: the copy would go on to run the tests and start copies of its own.
        std::exit(0);
    }

private Q_SLOTS:
    void lineBreaksInNamesBecomeSpaces_data();
    void lineBreaksInNamesBecomeSpaces();
    void savingOverALinkWritesItsTarget();
    void savingKeepsWhoseFileItIs_data();
    void savingKeepsWhoseFileItIs();
    void fullDiskFailsBeforeTheFileIsTouched_data();
    void fullDiskFailsBeforeTheFileIsTouched();
    void killedSaveLeavesThePreviousFile();
    void twoSavesOfOneNewFileBothSucceed();
    void linksInStickyFoldersAreFollowedAsTheKernelDoes_data();
    void linksInStickyFoldersAreFollowedAsTheKernelDoes();
};

void TestFontListFile::lineBreaksInNamesBecomeSpaces_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QStringList{"Arial", "Default"} << QByteArray("Arial\r\nDefault\r\n");
    QTest::newRow("LF") << QStringList{"Two\nLines"} << QByteArray("Two Lines\r\n");
    QTest::newRow("CR") << QStringList{"Two\rLines"} << QByteArray("Two Lines\r\n");
    // One space and not two: the pair is replaced as a unit.
    QTest::newRow("CR LF is one break") << QStringList{"Two\r\nLines"} << QByteArray("Two Lines\r\n");
    QTest::newRow("tab kept") << QStringList{"Tab\tName"} << QByteArray("Tab\tName\r\n");
    QTest::newRow("UTF-8") << QStringList{QStringLiteral("Zürich")} << QByteArray("Z\xc3\xbcrich\r\n");
    // No names give no bytes, not a lone line end.
    QTest::newRow("empty list") << QStringList{} << QByteArray();
}

void TestFontListFile::lineBreaksInNamesBecomeSpaces()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArray, bytes);
    // Checks the encoding by itself, with no file involved; the save cases rely on it through
    // savedBytes.
    QCOMPARE(orvane::fontListBytes(names), bytes);
}

void TestFontListFile::savingOverALinkWritesItsTarget()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();
    QVERIFY(QFile::link(target, link));

    orvane::writeFontList(link, {QStringLiteral("Arial"), QStringLiteral("Default")});

    QVERIFY(QFileInfo(link).isSymLink());
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("Arial\r\nDefault\r\n"));
    // The target and the link, hidden files counted too, so a temporary file left behind would
    // make it three.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

void TestFontListFile::savingKeepsWhoseFileItIs_data()
{
    QTest::addColumn<int>("index");
    // Rows carry an index rather than the case itself, which would have to be made known to Qt's
    // type system.
    for (int i = 0; i < int(std::size(saveCases)); ++i)
        QTest::newRow(saveCases[i].tag) << i;
}

// Each save runs in a copy of this program, as the case's user, so that one
// that would hang shows as a failure.
void TestFontListFile::savingKeepsWhoseFileItIs()
{
    QFETCH(int, index);
    const SaveCase &test = saveCases[index];
    const bool root = ::geteuid() == 0;
    // Without root, the Ordinary cases still run, with the tester as the ordinary user.
    if (!root && (test.saver == Saver::Root || test.otherUser))
        QSKIP("only root can give a file to another user or set what only root may set");

    QStringList command{QCoreApplication::applicationFilePath()};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    uint uid = ::geteuid();
    uint gid = ::getegid();
    Fixture fixture;
    // As root, nobody plays either the saver or the other user. Self cases without another user
    // need no such account and run as root.
    if (root && (test.saver == Saver::Ordinary || test.otherUser)) {
        QString whyNot;
        const std::optional<orvane::test::NobodyUser> nobody = orvane::test::nobodyUser(&whyNot);
        if (!nobody)
            QSKIP(qPrintable(QStringLiteral("running as root, and ") + whyNot));
        if (test.saver == Saver::Ordinary) {
            // The command that switches user goes before the program, so the copy is run by it.
            command = nobody->command + command;
            environment = nobody->environment;
            uid = nobody->uid;
            gid = nobody->gid;
        } else {
            fixture.otherUid = nobody->uid;
            fixture.otherGid = nobody->gid;
        }
    }

    QTemporaryDir base;
    QVERIFY(base.isValid());
    // QTemporaryDir makes its folder for the owner alone; an ordinary saver has to pass through
    // it.
    QCOMPARE(::chmod(encoded(base.path()).constData(), 0755), 0);
    fixture.folder = base.filePath(QStringLiteral("folder"));
    QVERIFY(QDir(base.path()).mkdir(QStringLiteral("folder")));
    // Declared after base, so it runs before base is removed, and before the build, so it also
    // covers a stage built halfway.
    const auto cleanUp = qScopeGuard([&] {
        unlockAll(fixture.folder);
        if (fixture.reader >= 0)
            ::close(fixture.reader);
        if (fixture.held >= 0)
            ::close(fixture.held);
        if (fixture.undo)
            fixture.undo();
    });
    fixture.saverUid = uid;
    test.build(fixture);
    // A failed QVERIFY in a build function returns from that function only, so the failure has to
    // be looked for here.
    if (QTest::currentTestFailed())
        return;
    if (!fixture.missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("this machine has no ") + fixture.missing));
    // The stage was built by root. This hands it to the saver, apart from what is to stay foreign,
    // and must come before the state is recorded below.
    if (uid != ::geteuid())
        chownAll(fixture.folder, uid, gid, fixture.foreign);

    struct stat before = {};
    const bool existed = ::stat(encoded(fixture.file).constData(), &before) == 0;
    struct stat typedBefore = {};
    ::lstat(encoded(fixture.typed).constData(), &typedBefore);
    const QMap<QByteArray, QByteArray> attributesBefore = extendedAttributes(fixture.file);
    const int flagsBefore = attributeFlags(fixture.file);
    QStringList expectedEntries = entries(fixture.folder);
    for (const QString &gone : std::as_const(fixture.leftOver))
        expectedEntries.removeOne(gone);
    // The umask can be read only by setting it, so it is put back at once. The copy inherits it,
    // and the mode of a created file is checked against it.
    const mode_t umask = ::umask(0);
    ::umask(umask);

    const std::optional<QString> message = saveInCopy(command, environment, fixture.typed, false, fixture.sizeLimit);
    QVERIFY2(message, "the save did not come back");
    QString expectedMessage;
    if (test.error && std::strcmp(test.error, "Stream write error") == 0)
        expectedMessage = QString::fromLatin1(test.error);
    else if (test.error)
        expectedMessage =
            QStringLiteral("Cannot create file \"%1\". %2").arg(fixture.typed, QString::fromLatin1(test.error));
    QCOMPARE(*message, expectedMessage);

    struct stat after = {};
    const bool exists = ::stat(encoded(fixture.file).constData(), &after) == 0;
    switch (test.outcome) {
    case Outcome::Created:
        QVERIFY(!existed && exists);
        QCOMPARE(orvane::test::readFileBytes(fixture.file), savedBytes);
        // With a umask of 022 this is 0644.
        QCOMPARE(after.st_mode & 07777, 0666 & ~umask);
        QCOMPARE(uint(after.st_uid), uid);
        expectedEntries.append(QDir(fixture.folder).relativeFilePath(fixture.file));
        expectedEntries.sort();
        break;
    case Outcome::Replaced:
    case Outcome::InPlace:
        QVERIFY(existed && exists);
        QCOMPARE(orvane::test::readFileBytes(fixture.file), savedBytes);
        // A replacement is made while the old file still exists, so it cannot have the same inode
        // number. Equality therefore tells the two outcomes apart in both directions.
        QCOMPARE(after.st_ino == before.st_ino, test.outcome == Outcome::InPlace);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_nlink, before.st_nlink);
        // Who else may read and write it, and how it is kept.
        QCOMPARE(extendedAttributes(fixture.file), attributesBefore);
        QCOMPARE(attributeFlags(fixture.file), flagsBefore);
        break;
    case Outcome::Unchanged:
        QCOMPARE(exists, existed);
        if (existed) {
            QCOMPARE(orvane::test::readFileBytes(fixture.file), previousBytes);
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mode, before.st_mode);
        }
        break;
    case Outcome::Special:
        QVERIFY(existed && exists);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        // Left out when an error is expected: the stuffed pipe still holds its filling, not the
        // list.
        if (fixture.reader >= 0 && !test.error) {
            char received[64] = {};
            // The copy has exited, so all 16 bytes are there for one read. An empty pipe gives 0
            // or -1, which becomes an empty array and fails the comparison.
            const ssize_t length = ::read(fixture.reader, received, sizeof received);
            QCOMPARE(QByteArray(received, int(qMax<ssize_t>(length, 0))), savedBytes);
        }
        break;
    }
    // A link stays a link.
    struct stat typedAfter = {};
    if (fixture.typed != fixture.file) {
        QCOMPARE(::lstat(encoded(fixture.typed).constData(), &typedAfter), 0);
        QCOMPARE(typedAfter.st_ino, typedBefore.st_ino);
    }
    // Finds temporary files left behind as well as entries wrongly removed, in subfolders too.
    QCOMPARE(entries(fixture.folder), expectedEntries);
}

void TestFontListFile::fullDiskFailsBeforeTheFileIsTouched_data()
{
    QTest::addColumn<bool>("otherLink");
    QTest::newRow("replaced") << false;
    // With a second link the save has to write into the file itself, where running out of space
    // halfway would cost the previous list.
    QTest::newRow("written in place") << true;
}

// On a small file system of its own, filled up: the long list does not fit.
void TestFontListFile::fullDiskFailsBeforeTheFileIsTouched()
{
    QFETCH(bool, otherLink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("disk")));
    if (::geteuid() != 0
        || QProcess::execute(QStringLiteral("mount"),
                             {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                              QStringLiteral("size=1m"), QStringLiteral("tmpfs"), disk})
               != 0)
        QSKIP("only root can mount a small file system to fill");
    // Runs before dir is destroyed, so the folder is no longer a mount point when it is removed.
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {disk}); });

    const QString path = disk + QStringLiteral("/Fonts.txt");
    QVERIFY(orvane::test::writeFileBytes(path, previousBytes));
    if (otherLink)
        QCOMPARE(::link(encoded(path).constData(), encoded(disk + QStringLiteral("/Other.txt")).constData()), 0);
    QFile filler(disk + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // flush() sends each block to the file system at once; otherwise QFile would buffer it and the
    // lack of space would show late.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    struct stat before = {};
    QCOMPARE(::stat(encoded(path).constData(), &before), 0);
    // Taken after the disk is full, so filler is part of the expected listing.
    const QStringList present = entries(disk);

    const std::optional<QString> message =
        saveInCopy({QCoreApplication::applicationFilePath()}, QProcessEnvironment::systemEnvironment(), path, true);
    QVERIFY2(message, "the save did not come back");
    QCOMPARE(*message, QStringLiteral("Stream write error"));
    struct stat after = {};
    QCOMPARE(::stat(encoded(path).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(orvane::test::readFileBytes(path), previousBytes);
    QCOMPARE(entries(disk), present);
}

// Stopped while it writes the new list, then killed: the previous list is
// whole and nothing else is left in the folder.
void TestFontListFile::killedSaveLeavesThePreviousFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = encoded(dir.path());
    {
        // The test rests on files that have no name until they are complete and vanish with the
        // process that has them open. This asks the file system whether it offers them.
        const int probe = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (probe < 0)
            QSKIP("this file system has no files without a name: a killed save leaves a hidden file");
        ::close(probe);
    }
    const QString path = dir.filePath(QStringLiteral("Fonts.txt"));
    const QByteArray list = encoded(path);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(saveToVariable), path);
    environment.insert(QString::fromLatin1(longListVariable), QStringLiteral("1"));

    int caught = 0;
    // Catching the copy in the middle is a matter of timing, so up to 20 tries are made, and three
    // catches are enough.
    for (int attempt = 0; attempt < 20 && caught < 3; ++attempt) {
        // An attempt that was not caught may have saved the long list, so the previous one is put
        // back each time.
        QVERIFY(orvane::test::writeFileBytes(path, previousBytes));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        const qint64 pid = child.processId();
        bool stopped = false;
        QElapsedTimer waiting;
        waiting.start();
        // waitForFinished(0) polls without waiting, so the open files are looked at as often as
        // possible while the copy runs.
        while (!stopped && waiting.elapsed() < 20000 && !child.waitForFinished(0)) {
            if (!writesTemporaryFile(pid, folder, list))
                continue;
            ::kill(pid_t(pid), SIGSTOP);
            // Still writing once stopped: otherwise it got further meanwhile.
            stopped = writesTemporaryFile(pid, folder, list);
            ::kill(pid_t(pid), SIGKILL);
        }
        // Reached when the copy was killed just now or took over 20 seconds. Either way it must be
        // gone before the folder is examined.
        if (child.state() != QProcess::NotRunning) {
            ::kill(pid_t(pid), SIGKILL);
            QVERIFY(child.waitForFinished(20000));
        }
        if (!stopped)
            continue;
        ++caught;
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(orvane::test::readFileBytes(path), previousBytes);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Fonts.txt")});
    }
    QVERIFY2(caught > 0, "no save was caught while it wrote");
}

// Two copies of the program, told at the same moment, save different lists
// under one name that does not exist yet, round after round.
void TestFontListFile::twoSavesOfOneNewFileBothSucceed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Fonts.txt"));
    const QStringList savers{QStringLiteral("First"), QStringLiteral("Second")};
    QList<QByteArray> lists;
    QProcess children[2];
    for (int i = 0; i < 2; ++i) {
        // Lists of different length, 7 * 2000 = 14000 and 8 * 2000 = 16000 bytes, so one written
        // over the other, or a mix, equals neither.
        lists << orvane::fontListBytes(QStringList(namedListLines, savers[i]));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(saveToVariable), path);
        environment.insert(QString::fromLatin1(nameVariable), savers[i]);
        environment.insert(QString::fromLatin1(onInputVariable), QStringLiteral("1"));
        children[i].setProcessEnvironment(environment);
        children[i].start(QCoreApplication::applicationFilePath(), {});
    }
    const auto stop = qScopeGuard([&] {
        for (QProcess &child : children) {
            // Ends the copy's reading loop, so it exits by itself; kill() is for one stuck in a
            // save.
            child.closeWriteChannel();
            if (!child.waitForFinished(20000))
                child.kill();
            child.waitForFinished();
        }
    });
    for (QProcess &child : children)
        QVERIFY(child.waitForStarted());

    for (int round = 0; round < 100; ++round) {
        // Gives both savers a name that does not exist yet, in the later rounds too.
        QFile::remove(path);
        // Both are told before either is waited for, so that their saves overlap.
        for (QProcess &child : children)
            child.write("\n");
        for (QProcess &child : children)
            QVERIFY(child.waitForBytesWritten(20000));
        for (QProcess &child : children) {
            while (!child.canReadLine())
                QVERIFY2(child.waitForReadyRead(20000), "a save did not come back");
            // An empty line means that this saver reported no error; text before the line end
            // would be its message.
            QCOMPARE(QString::fromLocal8Bit(child.readLine()), QStringLiteral("\n"));
        }
        // Either saver may come last, but the file must be one list in full.
        QVERIFY2(lists.contains(orvane::test::readFileBytes(path)), qPrintable(QStringLiteral("round %1").arg(round)));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Fonts.txt")});
    }
}

void TestFontListFile::linksInStickyFoldersAreFollowedAsTheKernelDoes_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("foreignLink");   // the link belongs to another user
    QTest::addColumn<bool>("foreignFolder"); // the folder belongs to the link's owner
    QTest::addColumn<bool>("followed");
    // The kernel withholds a link only if the folder is both sticky and writable by all, and the
    // link belongs neither to the one who follows it nor to the folder's owner. Each row after
    // this one changes a single one of these conditions.
    QTest::newRow("another user's link, sticky folder anyone may write") << 01777 << true << false << false;
    QTest::newRow("own link there") << 01777 << false << false << true;
    QTest::newRow("link of the folder's owner") << 01777 << true << true << true;
    QTest::newRow("another user's link, sticky folder its group may write") << 01770 << true << false << true;
    QTest::newRow("another user's link, folder not sticky") << 0777 << true << false << true;
}

// A link another user plants at the name between the save's open() and its
// reading of the link is followed only where open() itself would follow it.
void TestFontListFile::linksInStickyFoldersAreFollowedAsTheKernelDoes()
{
    QFETCH(int, folderMode);
    QFETCH(bool, foreignLink);
    QFETCH(bool, foreignFolder);
    QFETCH(bool, followed);
    if (::geteuid() != 0)
        QSKIP("only root can give a link to another user");
    const QString setting = QStringLiteral("/proc/sys/fs/protected_symlinks");
    const QByteArray before = orvane::test::readFileBytes(setting);
    // A machine-wide setting, changed only if it is not 1 already. The guard below puts the old
    // value back under the same condition.
    if (before.trimmed() != "1" && !orvane::test::writeFileBytes(setting, "1\n"))
        QSKIP("this machine has no fs.protected_symlinks=1 (it cannot be set)");
    const auto undo = qScopeGuard([&] {
        if (before.trimmed() != "1")
            orvane::test::writeFileBytes(setting, before);
    });

    QTemporaryDir base;
    QVERIFY(base.isValid());
    QCOMPARE(::chmod(encoded(base.path()).constData(), 0755), 0);
    const QString folder = base.filePath(QStringLiteral("shared"));
    QVERIFY(QDir(base.path()).mkdir(QStringLiteral("shared")));
    const uid_t other = 65534;
    if (foreignFolder)
        QCOMPARE(::chown(encoded(folder).constData(), other, gid_t(-1)), 0);
    QCOMPARE(::chmod(encoded(folder).constData(), mode_t(folderMode)), 0);
    const QString target = base.filePath(QStringLiteral("target.txt"));
    QVERIFY(orvane::test::writeFileBytes(target, previousBytes));
    const QString link = folder + QStringLiteral("/Fonts.txt");
    symbolicLink(encoded(target).constData(), link);
    // lchown() gives away the link and not its target, which stays root's.
    if (foreignLink)
        QCOMPARE(::lchown(encoded(link).constData(), other, gid_t(-1)), 0);

    // What the kernel answers any program that opens the name.
    const int opened = ::open(encoded(link).constData(), O_RDONLY | O_CLOEXEC);
    // Taken before close(), which is called only on success and could change errno.
    const int kernel = opened < 0 ? errno : 0;
    if (opened >= 0)
        ::close(opened);
    // First checks the table against the running kernel, so that a failure further down is one of
    // followLinks and not of the expectation.
    QCOMPARE(kernel, followed ? 0 : EACCES);

    QByteArray path = encoded(link);
    // followLinks returns an errno value, 0 for success, and puts the place the link leads to into
    // path.
    QCOMPARE(orvane::followLinks(path), kernel);
    if (followed)
        QCOMPARE(path, encoded(target));
}

// Needs no display: it makes a QCoreApplication, and calls initMain beforehand.
QTEST_GUILESS_MAIN(TestFontListFile)
#include "tst_fontlistfile.moc"

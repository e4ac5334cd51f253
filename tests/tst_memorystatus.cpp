// SPDX-License-Identifier: MIT
#include "MemoryStatus.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace orvane;

namespace {

const QByteArray meminfo = "MemTotal:       16318432 kB\n"
                           "MemFree:         1039204 kB\n"
                           "MemAvailable:    8159216 kB\n"
                           "Buffers:          412720 kB\n";

const QByteArray selfStatus = "Name:\ttst_memorystatus\n"
                              "Groups:\t4 24 27 30 46 100 118 1000\n"
                              "VmPeak:\t  300000 kB\n"
                              "VmSize:\t  262144 kB\n"
                              "VmLck:\t       0 kB\n";

constexpr quint64 unlimited = quint64(RLIM_INFINITY);

// With no limit and nothing to read, the total that comes back is the address space alone. It
// comes from the code under test, so userAddressSpace checks it against the real mappings.
quint64 userSpace()
{
    return parseMemoryStatus(QByteArray(), QByteArray(), unlimited).totalVirtual;
}

// Reads the total by a route of its own, to compare with readMemoryStatus. A file that does not
// open and a line that does not match both give 0, since an empty capture converts to 0, so the
// caller must reject 0 first.
quint64 meminfoTotalBytes()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Without the multiline option ^ and $ would bind to the whole text, and the lines after
    // MemTotal would prevent a match.
    const QRegularExpression total(QStringLiteral("^MemTotal:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption);
    return total.match(QString::fromLatin1(file.readAll())).captured(1).toULongLong() * 1024;
}

} // namespace

// Checks the memory figures in stages: the parse rows feed fixed texts and a limit to
// parseMemoryStatus, the lines rows turn byte counts into display text, and the last two tests
// call readMemoryStatus on the running process. Available figures change between live readings, so
// those get bounds instead of exact values.
class TestMemoryStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void userAddressSpace();
    void lines_data();
    void lines();
    void readsLiveFigures();
    void laterReadingSeesNewMapping();
};

void TestMemoryStatus::parse_data()
{
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<quint64>("limit");
    QTest::addColumn<quint64>("totalPhys");
    QTest::addColumn<quint64>("availPhys");
    QTest::addColumn<quint64>("totalVirtual");
    QTest::addColumn<quint64>("availVirtual");

    const quint64 gib = quint64(1) << 30;
    QTest::newRow("limit set") << meminfo << selfStatus << 4 * gib << 16318432ull * 1024 << 8159216ull * 1024 << 4 * gib
                               << 4 * gib - 262144ull * 1024;
    QTest::newRow("limit zero counts as none") << meminfo << selfStatus << quint64(0) << 16318432ull * 1024
                                               << 8159216ull * 1024 << userSpace() << userSpace() - 262144ull * 1024;
    // With 256 MiB mapped under a limit of 128 MiB, a plain unsigned subtraction would wrap to a
    // huge number; the expected result is 0.
    QTest::newRow("mapped past the limit clamps at zero")
        << meminfo << selfStatus << quint64(128) * 1024 * 1024 << 16318432ull * 1024 << 8159216ull * 1024
        << quint64(128) * 1024 * 1024 << quint64(0);
    // This is 2^64 - 2, a finite limit one below the all-ones value, so the total must be cut down
    // to the address space.
    QTest::newRow("limit above the address space")
        << meminfo << selfStatus << ~quint64(0) - 1 << 16318432ull * 1024 << 8159216ull * 1024 << userSpace()
        << userSpace() - 262144ull * 1024;
    // An unread size counts as nothing mapped, so the whole 2 GiB limit is available.
    QTest::newRow("empty texts") << QByteArray() << QByteArray() << 2 * gib << quint64(0) << quint64(0) << 2 * gib
                                 << 2 * gib;
    QTest::newRow("no trailing newline") << QByteArray("MemTotal: 1024 kB\nMemAvailable: 512 kB")
                                         << QByteArray("VmSize: 1 kB") << 2 * gib << quint64(1024 * 1024)
                                         << quint64(512 * 1024) << 2 * gib << 2 * gib - 1024;
    // Only the exact key counts: 7 kB gives 7168 bytes, while XMemTotal and MemTotalHuge are
    // passed over. A key with no number after it yields 0.
    QTest::newRow("junk and look-alike keys") << QByteArray("garbage\n\n\x01\xff\nXMemTotal: 5 kB\nMemTotalHuge: 6 kB\n"
                                                            "MemTotal: 7 kB\nMemAvailable:\n")
                                              << QByteArray("VmSizeX: 9 kB\nVmSize: lots\n") << 2 * gib
                                              << quint64(7 * 1024) << quint64(0) << 2 * gib << 2 * gib;
    // The statm figure counts pages, so the expected bytes depend on the machine. With 4096-byte
    // pages, 65536 pages are 256 MiB.
    const quint64 page = quint64(::sysconf(_SC_PAGESIZE));
    QTest::newRow("statm gives the size in pages")
        << meminfo << QByteArray("65536 1200 800 10 0 3000 0\n") << 4 * gib << 16318432ull * 1024 << 8159216ull * 1024
        << 4 * gib << 4 * gib - 65536 * page;
    // A size with letters attached is refused whole rather than read as 65536, which leaves the
    // full limit available.
    QTest::newRow("statm with junk after the size") << meminfo << QByteArray("65536kB 1200\n") << 4 * gib
                                                    << 16318432ull * 1024 << 8159216ull * 1024 << 4 * gib << 4 * gib;
    QTest::newRow("statm size that would wrap") << meminfo << QByteArray("99999999999999999999 1\n") << 4 * gib
                                                << 16318432ull * 1024 << 8159216ull * 1024 << 4 * gib << 4 * gib;
    // Would wrap a 64-bit byte count: treated as unreadable, not as a tiny number.
    QTest::newRow("absurd size") << QByteArray("MemTotal: 99999999999999999999 kB\n"
                                               "MemAvailable: 18014398509481984 kB\n")
                                 << selfStatus << 2 * gib << quint64(0) << quint64(0) << 2 * gib
                                 << 2 * gib - 262144ull * 1024;
}

void TestMemoryStatus::parse()
{
    QFETCH(QByteArray, meminfo);
    QFETCH(QByteArray, status);
    QFETCH(quint64, limit);
    QFETCH(quint64, totalPhys);
    QFETCH(quint64, availPhys);
    QFETCH(quint64, totalVirtual);
    QFETCH(quint64, availVirtual);

    const MemoryStatus s = parseMemoryStatus(meminfo, status, limit);
    QCOMPARE(s.totalPhys, totalPhys);
    QCOMPARE(s.availPhys, availPhys);
    QCOMPARE(s.totalVirtual, totalVirtual);
    QCOMPARE(s.availVirtual, availVirtual);
}

// With no limit the total is the user address space the kernel gives this
// process. The kernel puts the stack at the top of it, so the highest mapping
// must end inside it, and within its upper half: a space twice or half the
// real size fails.
void TestMemoryStatus::userAddressSpace()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    quint64 highestEnd = 0;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // The vsyscall page is the kernel's, above every user address.
        if (line.isEmpty() || line.endsWith("[vsyscall]"))
            continue;
        // A line starts like 7ffc1000-7ffc2000 rw-p, so this keeps the part before the blank, and
        // the end address after the dash is read as hexadecimal.
        const QByteArray range = line.left(line.indexOf(' '));
        bool ok = false;
        const quint64 end = range.mid(range.indexOf('-') + 1).toULongLong(&ok, 16);
        QVERIFY2(ok, line.constData());
        highestEnd = qMax(highestEnd, end);
    }
    const quint64 space = userSpace();
    QVERIFY2(highestEnd <= space && highestEnd > space / 2,
             qPrintable(
                 QStringLiteral("highest mapping ends at %1, user space %2").arg(highestEnd, 0, 16).arg(space, 0, 16)));
}

void TestMemoryStatus::lines_data()
{
    QTest::addColumn<quint64>("avail");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<QString>("figures");

    const quint64 mib = 1024 * 1024;
    // The product comes first, so this is 2.5 MiB and not 2 MiB. It rounds to 3, and 1234.5 rounds
    // to 1235.
    QTest::newRow("halves round up") << mib * 5 / 2 << mib * 1234 + mib / 2 << "3/1235";
    // 524287 bytes round to 0, and a 0 is shown as no digits at all.
    QTest::newRow("below half a MB is empty") << mib / 2 - 1 << mib * 2048 << "/2048";
    QTest::newRow("nothing") << quint64(0) << quint64(0) << "/";
    QTest::newRow("128 TiB no grouping") << (quint64(1) << 47) - mib * 300 << (quint64(1) << 47)
                                         << "134217428/134217728";
}

void TestMemoryStatus::lines()
{
    QFETCH(quint64, avail);
    QFETCH(quint64, total);
    QFETCH(QString, figures);

    MemoryStatus s;
    // Both pairs get the same values, so one expected text serves both lines. The labels are
    // compared letter for letter, so a change of wording must be made here too.
    s.availPhys = avail;
    s.totalPhys = total;
    s.availVirtual = avail;
    s.totalVirtual = total;
    QCOMPARE(physicalMemoryLine(s), "Available Physical Memory : " + figures + " MB");
    QCOMPARE(virtualMemoryLine(s), "Available Virual Memory : " + figures + " MB");
}

void TestMemoryStatus::readsLiveFigures()
{
    const quint64 total = meminfoTotalBytes();
    QVERIFY(total > 0);

    const MemoryStatus s = readMemoryStatus();
    QCOMPARE(s.totalPhys, total);
    QVERIFY(s.availPhys > 0 && s.availPhys <= s.totalPhys);
    QVERIFY(s.availVirtual > 0 && s.availVirtual < s.totalVirtual);

    rlimit limit{};
    QCOMPARE(::getrlimit(RLIMIT_AS, &limit), 0);
    // Only without a soft limit must the total equal the address space; a set limit may lower it.
    if (limit.rlim_cur == RLIM_INFINITY)
        QCOMPARE(s.totalVirtual, userSpace());

    const QString totalMb = QString::number((total + 512 * 1024) / (1024 * 1024));
    QVERIFY2(physicalMemoryLine(s).endsWith("/" + totalMb + " MB"), qPrintable(physicalMemoryLine(s)));
}

// The /proc files stay open between readings; a later reading must still see a change.
void TestMemoryStatus::laterReadingSeesNewMapping()
{
    const size_t size = size_t(256) << 20;
    const MemoryStatus before = readMemoryStatus();
    // PROT_NONE and MAP_NORESERVE take up address space without asking for usable memory, and
    // address space is what this test measures.
    void *block = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    QVERIFY(block != MAP_FAILED);
    // Read while the block is still mapped. It is unmapped before the checks, because a failing
    // check returns from the test at once.
    const MemoryStatus after = readMemoryStatus();
    ::munmap(block, size);
    // Must hold before the next check, whose unsigned subtraction would otherwise wrap.
    QVERIFY(before.availVirtual > size);
    // An upper bound and not equality, since other mappings made between the readings lower the
    // figure further.
    QVERIFY2(after.availVirtual <= before.availVirtual - size,
             qPrintable(QStringLiteral("%1 -> %2").arg(before.availVirtual).arg(after.availVirtual)));
}

QTEST_GUILESS_MAIN(TestMemoryStatus)
#include "tst_memorystatus.moc"

// SPDX-License-Identifier: MIT
#include "KeptFolder.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {

// A folder with files that another account planted a link to: nothing in it
// may go.
bool makeSacrifice(const QString &path)
{
    // mkpath makes missing parents as well, so this one call creates both path and path/inner
    // before the files in them are opened.
    if (!QDir().mkpath(path + QStringLiteral("/inner")))
        return false;
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("inner/b.txt")}) {
        QFile file(path + u'/' + name);
        // "precious\n" is 8 letters and a line break, 9 bytes, so a short write counts as a
        // failure just like -1 does.
        if (!file.open(QIODevice::WriteOnly) || file.write("precious\n") != 9)
            return false;
    }
    return true;
}

// Looks at one file on the top level and one a level down, so a removal that went only into inner
// is noticed too.
bool sacrificeIntact(const QString &path)
{
    return QFile::exists(path + QStringLiteral("/a.txt")) && QFile::exists(path + QStringLiteral("/inner/b.txt"));
}

bool isRealFolder(const QByteArray &path)
{
    struct stat info
    {
    };
    // lstat does not follow a link in the last part of the path: a link to a folder is reported as
    // a link and gives false. With stat the link's target would be examined and a planted link
    // would pass.
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// The folder the drawable fonts are linked from is written and pruned on
// every start: nobody else may steer what that touches.
class TestKeptFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aRuntimeFolderOthersMayUseIsNeverUsed_data();
    void aRuntimeFolderOthersMayUseIsNeverUsed();
    void aRelativeRuntimeFolderIsIgnored();
    void pruningRemovesLinksNotWhatTheyPointAt_data();
    void pruningRemovesLinksNotWhatTheyPointAt();
    void staleCachesGoWithTheirFolders();

private:
    std::unique_ptr<QTemporaryDir> m_scratch;
    // What XDG_RUNTIME_DIR held before init() replaced it; cleanup() puts it back.
    QByteArray m_runtime;
};

void TestKeptFolder::init()
{
    // init() runs before each test function and each data row, so no row sees what an earlier one
    // left in the folder.
    m_scratch = std::make_unique<QTemporaryDir>();
    QVERIFY(m_scratch->isValid());
    m_runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString runtime = m_scratch->filePath(QStringLiteral("runtime"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

void TestKeptFolder::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_runtime);
    m_scratch.reset();
}

void TestKeptFolder::aRuntimeFolderOthersMayUseIsNeverUsed_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner");
    // True only for the row with mode 0700 and the user's own folder. Mode 0755 lets others merely
    // read, and is still expected to be refused.
    QTest::addColumn<bool>("used");
    QTest::newRow("the user's own, closed to others") << 0700 << false << true;
    QTest::newRow("open to others") << 0755 << false << false;
    QTest::newRow("writable by the group") << 0770 << false << false;
    QTest::newRow("another account's, as su keeps it") << 0700 << true << false;
}

void TestKeptFolder::aRuntimeFolderOthersMayUseIsNeverUsed()
{
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    QFETCH(bool, used);
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (otherOwner) {
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another account");
        QCOMPARE(::chown(QFile::encodeName(runtime).constData(), 65534, 65534), 0);
    }
    // Unlike the mode given when a folder is created, chmod is not narrowed by the umask, so the
    // folder has exactly the row's bits.
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), mode_t(mode)), 0);

    KeptFolder kept;
    // Must succeed in every row: a runtime folder that is turned down leads to another place, not
    // to a failure.
    QVERIFY(kept.open());
    QCOMPARE(kept.path().startsWith(runtime + u'/'), used);
    // A refused folder must also be left untouched. Hidden is needed because names that start with
    // a dot would otherwise not count.
    QCOMPARE(QDir(runtime).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), !used);
}

// The XDG rules say a relative path in XDG_RUNTIME_DIR is to be ignored: it
// would name a folder in whatever the working folder is.
void TestKeptFolder::aRelativeRuntimeFolderIsIgnored()
{
    const QString working = m_scratch->filePath(QStringLiteral("working"));
    QVERIFY(QDir().mkpath(working + QStringLiteral("/runtime")));
    // Owner and mode are acceptable here, so the relative path is the one thing left for which the
    // folder can be refused.
    QVERIFY(QFile::setPermissions(working + QStringLiteral("/runtime"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working));
    qputenv("XDG_RUNTIME_DIR", "runtime");

    KeptFolder kept;
    // The result is kept and checked only after the working folder is restored: a failing QVERIFY
    // returns at once and would leave the process in the scratch folder.
    const bool opened = kept.open();
    QDir::setCurrent(before);
    QVERIFY(opened);
    QVERIFY2(!kept.path().startsWith(working), qPrintable(kept.path()));
    QVERIFY(QDir(working + QStringLiteral("/runtime")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestKeptFolder::pruningRemovesLinksNotWhatTheyPointAt_data()
{
    // Where in the kept folder of an earlier run the link was planted.
    QTest::addColumn<QString>("planted");
    QTest::newRow("a font folder") << QStringLiteral("drawable-0/fonts/00000-0123456789abcdef");
    QTest::newRow("inside a font folder") << QStringLiteral("drawable-0/fonts/00001-0123456789abcdef/inner");
    QTest::newRow("the fonts folder") << QStringLiteral("drawable-0/fonts");
    QTest::newRow("the cache folder") << QStringLiteral("drawable-0/cache");
    QTest::newRow("the slot folder") << QStringLiteral("drawable-0");
}

void TestKeptFolder::pruningRemovesLinksNotWhatTheyPointAt()
{
    QFETCH(QString, planted);
    const QString sacrifice = m_scratch->filePath(QStringLiteral("sacrifice"));
    QVERIFY(makeSacrifice(sacrifice));
    // A fontconfig cache's name, so that a sweep of stale caches would take it.
    QFile cacheLike(sacrifice + QStringLiteral("/0123456789abcdef0123456789abcdef-le64.cache-9"));
    QVERIFY(cacheLike.open(QIODevice::WriteOnly));
    cacheLike.close();

    const QString base = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR")) + QStringLiteral("/orvane-font-browser");
    const QString link = base + u'/' + planted;
    // Only the parents are made, as QFile::link fails if the name is taken. For "drawable-0/cache"
    // that is the folder drawable-0.
    QVERIFY(QDir().mkpath(QFileInfo(link).path()));
    QVERIFY(QFile::link(sacrifice, link));

    KeptFolder kept;
    QVERIFY(kept.open());
    QVERIFY(isRealFolder(kept.fontsPath()));
    QVERIFY(isRealFolder(kept.cachePath()));
    QVERIFY(isRealFolder(QFile::encodeName(kept.path())));
    // Everything that can be pruned is pruned, with an empty list of caches to keep, so a removal
    // that followed the link would reach the sacrifice.
    for (const KeptFolder::Entry &entry : kept.entries())
        kept.remove(entry.name);
    kept.removeCachesExcept({});
    QVERIFY(kept.entries().isEmpty());

    QVERIFY(sacrificeIntact(sacrifice));
    QVERIFY(cacheLike.exists());
}

void TestKeptFolder::staleCachesGoWithTheirFolders()
{
    KeptFolder kept;
    QVERIFY(kept.open());
    // The font need not exist for its link to be added. The same folder and file name a second
    // time is refused, and the list stays at one entry.
    QVERIFY(kept.add("00000-aaaa", "font.ttf", "/nonexistent/font.ttf"));
    QVERIFY(!kept.add("00000-aaaa", "font.ttf", "/nonexistent/font.ttf"));
    QCOMPARE(kept.entries().size(), 1);
    QCOMPARE(kept.entries().first().file, QByteArray("/nonexistent/font.ttf"));
    const QByteArray cache = kept.cachePath();
    // One cache to keep, one stale cache and one file that is not named like a cache: the sweep
    // may take only the second.
    for (const char *name : {"aaaa-le64.cache-9", "bbbb-le64.cache-9", "CACHEDIR.TAG"}) {
        QFile file(QFile::decodeName(cache + '/' + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    kept.removeCachesExcept({"aaaa-le64.cache-9"});
    QVERIFY(QFile::exists(QFile::decodeName(cache + "/aaaa-le64.cache-9")));
    QVERIFY(!QFile::exists(QFile::decodeName(cache + "/bbbb-le64.cache-9")));
    QVERIFY(QFile::exists(QFile::decodeName(cache + "/CACHEDIR.TAG")));
}

ORVANE_TEST_GUILESS_MAIN(TestKeptFolder)

#include "tst_keptfolder.moc"

// SPDX-License-Identifier: MIT
// A user whose session sets SOURCE_DATE_EPOCH, as a packager's shell does:
// under it fontconfig writes caches that no reader takes as up to date, so
// the rescan program must write its caches without it, or every start would
// wait for the rescan and every rescan read every folder again.
#include "FontChangeWatcher.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "testsupport.h"

#include <fontconfig/fontconfig.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;

class TestSourceDateEpoch : public QObject
{
    Q_OBJECT

public:
    // After the fixtures' caches were written, as on the user's machine.
    static void initMain() { qputenv("SOURCE_DATE_EPOCH", "1"); }

private Q_SLOTS:
    void rescanWritesCachesTheNextStartReads();
};

void TestSourceDateEpoch::rescanWritesCachesTheNextStartReads()
{
    QVERIFY(!installedFontsArePartial());
    QTemporaryDir workshop;
    QVERIFY(workshop.isValid());
    const QString file = QStringLiteral("EpochSans-Regular.ttf");
    QVERIFY(test::makeFixtureFont(workshop.filePath(file), QStringLiteral("Epoch Sans")));
    const int before = screenFonts().count();
    QVERIFY(QFile::copy(workshop.filePath(file), test::fixtureFontDir() + QLatin1Char('/') + file));

    QSignalSpy changed(&ProgramFonts::instance(), &ProgramFonts::changed);
    ProgramFonts::instance().watcher().rescan();
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, 20000);
    QCOMPARE(screenFonts().count(), before + 1);

    // The cache the rescan wrote is one the next start reads.
    const QByteArray folder = QFile::encodeName(test::fixtureFontDir());
    FcCache *cache =
        FcDirCacheLoad(reinterpret_cast<const FcChar8 *>(folder.constData()), installedFontsConfig(), nullptr);
    QVERIFY2(cache, "the font folder's cache is out of date right after the rescan");
    FcDirCacheUnload(cache);
}

ORVANE_TEST_MAIN(TestSourceDateEpoch, "Arial", "Delta Sans")

#include "tst_sourcedateepoch.moc"

// SPDX-License-Identifier: MIT
// A machine where fontconfig can write no cache (a read-only home, an account
// without one): the rescan program then hands its fonts over itself, and the
// program starts at once, gets every font from the rescan its watcher starts
// then, and sees fonts installed later.
#include "FontChangeWatcher.h"
#include "FontResolver.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;

class TestUncachedFonts : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // Nobody, not even root, can write there.
        test::editFontsConf([](QByteArray &xml) {
            const qsizetype from = xml.indexOf("<cachedir>");
            const qsizetype to = xml.indexOf("</cachedir>");
            if (from < 0 || to < from)
                qFatal("no cachedir in fonts.conf");
            xml.replace(from, to - from, "<cachedir>/proc/orvane-no-cache");
        });
    }

private Q_SLOTS:
    void everyFontIsThereWithoutCaches();
    void installedFontAppears_data();
    void installedFontAppears();

private:
    QTemporaryDir workshop;
};

void TestUncachedFonts::everyFontIsThereWithoutCaches()
{
    // No folder has a valid cache, so the start waited for nothing.
    QVERIFY(installedFontsArePartial());
    QCOMPARE(screenFonts().names(), QStringList{defaultFaceName});
    // None of the fonts yet; the rescan the start began brings them.
    QVERIFY(ProgramFonts::instance().watcher().isRescanning());
    QSignalSpy changed(&ProgramFonts::instance(), &ProgramFonts::changed);
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, 10000);
    QVERIFY(!installedFontsArePartial());
    const QStringList names = screenFonts().names();
    // The whole pool's ten families and "Default".
    QCOMPARE(names.size(), 11);
    QVERIFY(names.contains(QStringLiteral("Arial")));
    QVERIFY(names.contains(QString::fromUtf8("Zürich Grotesk")));
    // Matching works on the fonts handed over: the family itself is found.
    QCOMPARE(installedFamilyFor(QStringLiteral("Delta Sans")), QStringLiteral("Delta Sans"));
    clearResolvedFamilies();
    QCOMPARE(installedFamilyFor(QStringLiteral("delta sans")), QStringLiteral("Delta Sans"));
}

void TestUncachedFonts::installedFontAppears_data()
{
    QTest::addColumn<bool>("waiting");
    QTest::newRow("waiting for the rescan") << true;
    QTest::newRow("the window's way, without waiting") << false;
}

void TestUncachedFonts::installedFontAppears()
{
    QFETCH(bool, waiting);
    QVERIFY(workshop.isValid());
    const QString family = waiting ? QStringLiteral("Oscar Uncached") : QStringLiteral("Papa Uncached");
    const QString file = family.simplified().remove(QLatin1Char(' ')) + QStringLiteral("-Regular.ttf");
    QVERIFY(test::makeFixtureFont(workshop.filePath(file), family));
    const int before = screenFonts().count();
    QVERIFY(QFile::copy(workshop.filePath(file), test::fixtureFontDir() + QLatin1Char('/') + file));

    FontChangeWatcher &watcher = ProgramFonts::instance().watcher();
    if (waiting) {
        QVERIFY(watcher.announceFontChange());
    } else {
        // The folder's own watch may have started a rescan before the copy;
        // the font comes with the one after it.
        watcher.rescan();
        QTRY_VERIFY_WITH_TIMEOUT(screenFonts().names().contains(family), 10000);
    }
    QCOMPARE(screenFonts().count(), before + 1);
    QCOMPARE(screenFonts().names().count(family), 1);
}

ORVANE_TEST_MAIN(TestUncachedFonts)

#include "tst_uncachedfonts.moc"

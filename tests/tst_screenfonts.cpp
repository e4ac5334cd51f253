// SPDX-License-Identifier: MIT
#include "FontChangeWatcher.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace orvane;

namespace {

// The families this program sees: a chosen part of the pool, so that the
// families left out can be "installed" while it runs.
const QStringList installedAtStart = {
    QStringLiteral("@Vertical Fixture"), QStringLiteral("Arial"),        QStringLiteral("courier fixture"),
    QStringLiteral("Delta Sans"),        QStringLiteral("Trebuchet MS"), QString::fromUtf8("Zürich Grotesk"),
};

void install(const QString &family)
{
    const QStringList files = test::fixturePoolFiles(family);
    QVERIFY2(!files.isEmpty(), qPrintable(family));
    for (const QString &file : files) {
        const QString target = test::fixtureFontDir() + QLatin1Char('/') + QFileInfo(file).fileName();
        QVERIFY2(QFile::copy(file, target), qPrintable(target));
    }
}

} // namespace

class TestScreenFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // These share the hermetic font folder and run in this order.
    void fontconfigFamiliesExactly();
    void newFontWaitsForTheAnnouncement();
    void watcherAnnouncesACopiedFont();
};

void TestScreenFonts::fontconfigFamiliesExactly()
{
    QStringList families = fontconfigFamilies();
    // "Arial" comes from three style files and is still one family.
    QCOMPARE(families.count(QStringLiteral("Arial")), 1);
    families.sort();
    QStringList wanted = installedAtStart;
    wanted.sort();
    QCOMPARE(families, wanted);

    const QStringList expected = {
        QStringLiteral("@Vertical Fixture"), QStringLiteral("Arial"),      QStringLiteral("courier fixture"),
        QStringLiteral("Default"),           QStringLiteral("Delta Sans"), QStringLiteral("Trebuchet MS"),
        QString::fromUtf8("Zürich Grotesk"),
    };
    QCOMPARE(screenFonts().names(), expected);
    QCOMPARE(screenFonts().count(), installedAtStart.size() + 1);
}

void TestScreenFonts::newFontWaitsForTheAnnouncement()
{
    const QString family = QStringLiteral("Echo Serif");
    const int before = screenFonts().count();
    QVERIFY(!screenFonts().names().contains(family));
    FontChangeWatcher &watcher = ProgramFonts::instance().watcher();
    QSignalSpy announced(&ProgramFonts::instance(), &ProgramFonts::changed);

    install(family);
    // Installed, but until the change is announced the catalogue keeps the
    // list it built.
    QVERIFY(screenFonts().isBuilt());
    QVERIFY(!screenFonts().names().contains(family));
    QCOMPARE(screenFonts().count(), before);

    watcher.announceFontChange();
    QCOMPARE(announced.count(), 1);
    QCOMPARE(screenFonts().names().count(family), 1);
    QCOMPARE(screenFonts().count(), before + 1);
}

void TestScreenFonts::watcherAnnouncesACopiedFont()
{
    const QString family = QStringLiteral("Golf Display");
    const int before = screenFonts().count();
    const FontChangeWatcher &watcher = ProgramFonts::instance().watcher();
    QVERIFY(watcher.watchedPaths().contains(test::fixtureFontDir()));
    // What the folder's watch saw of the fonts installed before is read
    // first, so that the announcement below is this font's.
    QTest::qWait(500);
    QTRY_VERIFY_WITH_TIMEOUT(!watcher.isRescanning(), 10000);
    QSignalSpy announced(&ProgramFonts::instance(), &ProgramFonts::changed);

    install(family);
    QVERIFY(!screenFonts().names().contains(family));
    QTRY_VERIFY_WITH_TIMEOUT(announced.count() > 0, 5000);
    QCOMPARE(screenFonts().names().count(family), 1);
    QCOMPARE(screenFonts().count(), before + 1);
}

ORVANE_TEST_MAIN(TestScreenFonts, "@Vertical Fixture", "Arial", "courier fixture", "Delta Sans", "Trebuchet MS",
                 "Zürich Grotesk")
#include "tst_screenfonts.moc"

// SPDX-License-Identifier: MIT
#include "FontResolver.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "testsupport.h"

#include <fontconfig/fontconfig.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QProcess>
#include <QRawFont>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

using namespace orvane;

namespace {

constexpr char oneStartVariable[] = "ORVANE_TEST_ONE_START";
const QString snowFamily = QStringLiteral("Lima Snow");
const QString umbrellaFamily = QStringLiteral("Mike Umbrella");
const QChar snowman(0x2603);
const QChar umbrella(0x2602);

QSet<QString> qtFamilies()
{
    const QStringList families = QFontDatabase::families();
    QSet<QString> real(families.cbegin(), families.cend());
    // Qt adds its generic names on top of whatever fontconfig lists.
    real.subtract({QStringLiteral("Monospace"), QStringLiteral("Sans Serif"), QStringLiteral("Serif")});
    return real;
}

// The families that draw text laid out in the given family, fallbacks included.
QSet<QString> drawingFamilies(const QString &family, const QString &text)
{
    QTextLayout layout(text, QFont(family));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> families;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun &run : runs)
        families.insert(run.rawFont().familyName());
    return families;
}

// fontconfig's current configuration turns the family into this list.
QStringList currentSubstitutes(const QString &family)
{
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.toUtf8().constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    QStringList families;
    FcChar8 *name = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        families.append(QString::fromUtf8(reinterpret_cast<const char *>(name)));
    FcPatternDestroy(pattern);
    return families;
}

// Adds rules to the end of the main configuration file.
bool addRules(const QByteArray &rules)
{
    FcChar8 *mainFile = FcConfigFilename(nullptr);
    if (!mainFile)
        return false;
    QFile conf(QString::fromLocal8Bit(reinterpret_cast<const char *>(mainFile)));
    FcStrFree(mainFile);
    if (!conf.open(QIODevice::ReadWrite))
        return false;
    QByteArray xml = conf.readAll();
    const qsizetype end = xml.lastIndexOf("</fontconfig>");
    if (end < 0)
        return false;
    xml.insert(end, "  " + rules + '\n');
    return conf.resize(0) && conf.seek(0) && conf.write(xml) == xml.size();
}

void announce()
{
    reloadInstalledFontsConfig();
    screenFonts().invalidate();
    refreshDrawableFonts();
}

} // namespace

// Qt is shown a small part of the installed fonts: the ones that cover every
// character, the families kept for the layout and the one being looked at.
class TestDrawableFonts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void qtSeesOnlyWhatMayBeDrawn();
    void theShownFamilyDrawsInItsOwnFace();
    void showingAnotherFamilyDropsThePreviousOne();
    void keptFamiliesStay();
    void theShownFamilyStaysWhenAnotherIsKept();
    void aCharacterOnlyOneFontHasFallsBackToIt();
    void aFontNobodyDrawsYetLeavesQtsListAlone();
    void aFontWithNewCharactersJoinsTheFallbacks();
    void aFallbackFontThatIsRemovedIsReplaced();
    void changedRulesApplyAfterTheAnnouncement();
    void theUsersRulesChooseAsFcMatchDoes();
    void touchedFontsLeaveNoStaleCaches();
    void restartsLeaveNoStaleCaches();
    void aFamilyNamedWithBracketsDrawsInItsOwnFont();

private:
    QTemporaryDir workshop;
    QSet<QString> drawableAtStart;
    QStringList notYetDrawable;
};

void TestDrawableFonts::initTestCase()
{
    // One start of the program and its first selection, then out: what
    // restartsLeaveNoStaleCaches() runs as a program of its own.
    if (qEnvironmentVariableIsSet(oneStartVariable)) {
        resolveApplicationFont();
        showFamily(fontconfigFamilies().constLast());
        QSKIP("one start only");
    }
    QVERIFY(workshop.isValid());
    const QString snow = workshop.filePath(QStringLiteral("LimaSnow-Regular.ttf"));
    QVERIFY(test::makeFixtureFont(snow, snowFamily, QStringLiteral("Regular"), 1.0, QStringLiteral("2603")));
    QVERIFY(QFile::copy(snow, test::fixtureFontDir() + QStringLiteral("/LimaSnow-Regular.ttf")));
    // Qt has not read any font yet; fontconfig may have, before the copy.
    reloadInstalledFontsConfig();
    resolveApplicationFont();

    drawableAtStart = qtFamilies();
    for (const QString &family : fontconfigFamilies()) {
        if (!drawableAtStart.contains(family))
            notYetDrawable.append(family);
    }
    notYetDrawable.sort();
    QVERIFY2(notYetDrawable.size() >= 3, qPrintable(notYetDrawable.join(u", ")));
}

void TestDrawableFonts::qtSeesOnlyWhatMayBeDrawn()
{
    // The application font, and the font with a character no other has.
    QVERIFY(drawableAtStart.contains(QApplication::font().family()));
    QVERIFY(drawableAtStart.contains(snowFamily));
    QVERIFY(!drawableAtStart.contains(notYetDrawable.first()));
}

void TestDrawableFonts::theShownFamilyDrawsInItsOwnFace()
{
    const QString family = notYetDrawable.at(0);
    // Asking changes nothing; showing is a call of its own.
    QSignalSpy reread(qApp, &QGuiApplication::fontDatabaseChanged);
    QCOMPARE(drawingFamilyFor(family), family);
    QCOMPARE(drawingFamilyFor(defaultFaceName), defaultFaceFamily());
    QCOMPARE(reread.count(), 0);
    QVERIFY(!qtFamilies().contains(family));
    showFamily(family);
    QVERIFY(qtFamilies().contains(family));
    const QFontInfo info{QFont(family)};
    QCOMPARE(info.family(), family);
    QVERIFY(info.exactMatch());
    QCOMPARE(drawingFamilies(family, QStringLiteral("Abc")), QSet<QString>{family});
}

void TestDrawableFonts::showingAnotherFamilyDropsThePreviousOne()
{
    const QString first = notYetDrawable.at(0);
    const QString second = notYetDrawable.at(1);
    showFamily(first);
    showFamily(second);
    const QSet<QString> now = qtFamilies();
    QVERIFY(now.contains(second));
    QVERIFY(!now.contains(first));
    // Everything drawable from the start still is.
    QVERIFY(now.contains(drawableAtStart));
}

void TestDrawableFonts::keptFamiliesStay()
{
    const QString kept = notYetDrawable.at(0);
    keepFamiliesDrawable({kept});
    showFamily(notYetDrawable.at(1));
    showFamily(notYetDrawable.at(2));
    const QSet<QString> now = qtFamilies();
    QVERIFY(now.contains(kept));
    QVERIFY(now.contains(notYetDrawable.at(2)));
    QVERIFY(!now.contains(notYetDrawable.at(1)));
    QCOMPARE(QFontInfo(QFont(kept)).family(), kept);
}

void TestDrawableFonts::theShownFamilyStaysWhenAnotherIsKept()
{
    // Keeping a family makes Qt read the fonts again, which empties the set
    // the shown family is in.
    const QString shown = notYetDrawable.at(1);
    showFamily(shown);
    QSignalSpy reread(qApp, &QGuiApplication::fontDatabaseChanged);
    keepFamiliesDrawable({notYetDrawable.at(2)});
    QVERIFY(reread.count() > 0);
    const QSet<QString> now = qtFamilies();
    QVERIFY(now.contains(shown));
    QVERIFY(now.contains(notYetDrawable.at(2)));
    QCOMPARE(QFontInfo(QFont(shown)).family(), shown);
}

void TestDrawableFonts::aCharacterOnlyOneFontHasFallsBackToIt()
{
    const QString family = notYetDrawable.at(2);
    showFamily(family);
    QCOMPARE(drawingFamilies(family, QStringLiteral("A") + snowman), (QSet<QString>{family, snowFamily}));
}

void TestDrawableFonts::aFontNobodyDrawsYetLeavesQtsListAlone()
{
    const QString family = QStringLiteral("November Plain");
    const QString made = workshop.filePath(QStringLiteral("NovemberPlain-Regular.ttf"));
    QVERIFY(test::makeFixtureFont(made, family));
    QVERIFY(QFile::copy(made, test::fixtureFontDir() + QStringLiteral("/NovemberPlain-Regular.ttf")));

    // Re-reading would drop every face Qt has opened, for nothing.
    QSignalSpy reread(qApp, &QGuiApplication::fontDatabaseChanged);
    announce();
    QCOMPARE(reread.count(), 0);
    QVERIFY(!qtFamilies().contains(family));

    showFamily(family);
    QVERIFY(reread.count() > 0);
    QCOMPARE(QFontInfo(QFont(family)).family(), family);
    showFamily(notYetDrawable.at(2));
}

void TestDrawableFonts::aFontWithNewCharactersJoinsTheFallbacks()
{
    const QString family = notYetDrawable.at(2);
    const QString made = workshop.filePath(QStringLiteral("MikeUmbrella-Regular.ttf"));
    QVERIFY(test::makeFixtureFont(made, umbrellaFamily, QStringLiteral("Regular"), 1.0, QStringLiteral("2602")));
    QVERIFY(!drawingFamilies(family, umbrella).contains(umbrellaFamily));

    QVERIFY(QFile::copy(made, test::fixtureFontDir() + QStringLiteral("/MikeUmbrella-Regular.ttf")));
    announce();
    QVERIFY(qtFamilies().contains(umbrellaFamily));
    QCOMPARE(drawingFamilies(family, QStringLiteral("A") + umbrella), (QSet<QString>{family, umbrellaFamily}));
    // The shown family survives the announcement.
    QVERIFY(qtFamilies().contains(family));
}

void TestDrawableFonts::aFallbackFontThatIsRemovedIsReplaced()
{
    const QString family = notYetDrawable.at(2);
    QVERIFY(QFile::remove(test::fixtureFontDir() + QStringLiteral("/LimaSnow-Regular.ttf")));
    announce();
    const QSet<QString> now = qtFamilies();
    QVERIFY(!now.contains(snowFamily));
    QVERIFY(now.contains(umbrellaFamily));
    QVERIFY(!drawingFamilies(family, QStringLiteral("A") + snowman).contains(snowFamily));
    QCOMPARE(drawingFamilies(family, QStringLiteral("A") + umbrella), (QSet<QString>{family, umbrellaFamily}));
}

void TestDrawableFonts::changedRulesApplyAfterTheAnnouncement()
{
    const QString alias = QStringLiteral("Quebec Alias");
    const QString target = notYetDrawable.at(0);
    QVERIFY(!currentSubstitutes(alias).contains(target));
    QVERIFY(addRules("<alias><family>" + alias.toUtf8() + "</family><prefer><family>" + target.toUtf8()
                     + "</family></prefer></alias>"));
    announce();
    QVERIFY(currentSubstitutes(alias).contains(target));
}

// The user's own rules choose among the fonts by their real paths: a folder
// accepted although its kind of file is rejected, and a font of that folder
// preferred for sans-serif. What Qt draws is what fc-match names.
void TestDrawableFonts::theUsersRulesChooseAsFcMatchDoes()
{
    const QString accepted = QStringLiteral("Yankee Accepted");
    const QString rejected = QStringLiteral("Xray Rejected");
    const QString folder = test::fixtureFontDir() + QStringLiteral("/accepted");
    QVERIFY(QDir().mkpath(folder));
    // TrueType under a Type 1 name: fontconfig goes by what is in the file.
    QVERIFY(test::makeFixtureFont(folder + QStringLiteral("/YankeeAccepted.pfb"), accepted));
    QVERIFY(test::makeFixtureFont(test::fixtureFontDir() + QStringLiteral("/XrayRejected.pfb"), rejected));
    QVERIFY(addRules("<selectfont><acceptfont><glob>" + QFile::encodeName(folder)
                     + "/*</glob></acceptfont><rejectfont><glob>*.pfb</glob></rejectfont></selectfont>"
                       "<alias><family>sans-serif</family><prefer><family>"
                     + accepted.toUtf8() + "</family></prefer></alias>"));
    announce();
    clearResolvedFamilies();
    QVERIFY(fontconfigFamilies().contains(accepted));
    QVERIFY(!fontconfigFamilies().contains(rejected));
    QCOMPARE(installedFamilyFor(QStringLiteral("sans-serif")), accepted);

    showFamily(accepted);
    QCOMPARE(QFontInfo(QFont(accepted)).family(), accepted);
    QCOMPARE(drawingFamilies(accepted, QStringLiteral("Abc")), QSet<QString>{accepted});
    // The covering fonts go through the same rules: the umbrella still falls
    // back to the one font that has it.
    QCOMPARE(drawingFamilies(accepted, QStringLiteral("A") + umbrella), (QSet<QString>{accepted, umbrellaFamily}));
}

// A font file touched (as a package upgrade does) gets a new folder in ours;
// the cache of the old one goes with it.
void TestDrawableFonts::touchedFontsLeaveNoStaleCaches()
{
    const QDir cache(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"))
                     + QStringLiteral("/orvane-font-browser/drawable-0/cache"));
    QVERIFY(cache.exists());
    const auto caches = [&] { return cache.entryList({QStringLiteral("*.cache-*")}, QDir::Files).size(); };
    const QString covering = test::fixtureFontDir() + QStringLiteral("/MikeUmbrella-Regular.ttf");
    const qsizetype atStart = caches();
    for (int run = 1; run <= 5; ++run) {
        QFile file(covering);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(run), QFileDevice::FileModificationTime));
        file.close();
        announce();
        QVERIFY2(caches() <= atStart,
                 qPrintable(QStringLiteral("run %1: %2 caches, %3 at first").arg(run).arg(caches()).arg(atStart)));
    }
    QCOMPARE(drawingFamilies(notYetDrawable.at(2), QStringLiteral("A") + umbrella),
             (QSet<QString>{notYetDrawable.at(2), umbrellaFamily}));
}

// Each start finds the fonts an earlier one linked changed (here: each has
// its own copies of the fixture fonts, so every file is new): the folders an
// earlier run left go, and their caches with them.
void TestDrawableFonts::restartsLeaveNoStaleCaches()
{
    // This program holds the first slot; the starts below share the second.
    const QDir cache(QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"))
                     + QStringLiteral("/orvane-font-browser/drawable-1/cache"));
    const auto caches = [&] { return cache.entryList({QStringLiteral("*.cache-*")}, QDir::Files).size(); };
    qsizetype first = 0;
    for (int run = 1; run <= 5; ++run) {
        QProcess start;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(oneStartVariable), QStringLiteral("1"));
        start.setProcessEnvironment(environment);
        start.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(start.waitForFinished(60000));
        QCOMPARE(start.exitCode(), 0);
        if (run == 1)
            first = caches();
        QVERIFY(first > 0);
        QVERIFY2(caches() <= first,
                 qPrintable(QStringLiteral("run %1: %2 caches, %3 after the first").arg(run).arg(caches()).arg(first)));
    }
}

// Qt reads "Name [Maker]" as the family "Name" of the foundry "Maker".
void TestDrawableFonts::aFamilyNamedWithBracketsDrawsInItsOwnFont()
{
    const QString family = QStringLiteral("Zoo [Bracket]");
    const QString made = workshop.filePath(QStringLiteral("ZooBracket-Regular.ttf"));
    // Wider than every other face, so a fallback cannot pass for it.
    QVERIFY(test::makeFixtureFont(made, family, QStringLiteral("Regular"), 2.0));
    QVERIFY(QFile::copy(made, test::fixtureFontDir() + QStringLiteral("/ZooBracket-Regular.ttf")));
    announce();
    QVERIFY(screenFonts().names().contains(family));

    const QString drawn = drawingFamilyFor(family);
    showFamily(drawn);
    QCOMPARE(drawingFamilies(drawn, QStringLiteral("Abc")), QSet<QString>{drawn});
    const QString text = QStringLiteral("Abcdef");
    QVERIFY(QFontMetricsF(QFont(drawn)).horizontalAdvance(text)
            > 1.5 * QFontMetricsF(QApplication::font()).horizontalAdvance(text));
}

ORVANE_TEST_MAIN(TestDrawableFonts)

#include "tst_drawablefonts.moc"

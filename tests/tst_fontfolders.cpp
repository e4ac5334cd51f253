// SPDX-License-Identifier: MIT
// Font folders themselves changing under the running program, as file
// managers, installers and users do it: a folder moved to the trash and made
// again, a folder made where none was (and none of its parents either), and a
// link to a named pipe among the fonts. Fonts installed afterwards must show
// after Refresh, and fonts moved away must go.
#include "FontResolver.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "steadyform.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {

// Beside the fixture folder, made before the program starts and named in
// its fonts.conf as font folders of their own.
QString foldersRoot()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvane-folders-XXXXXX"));
    return dir.path();
}

QString movingFolder()
{
    return foldersRoot() + QStringLiteral("/moving/fonts");
}

// A home whose ~/.local is there, but not ~/.local/share; and one without
// ~/.local at all.
QString missingFolder(int depth)
{
    return foldersRoot()
           + (depth == 2 ? QStringLiteral("/home/.local/share/fonts")
                         : QStringLiteral("/other-home/.local/share/fonts"));
}

} // namespace

class TestFontFolders : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        test::editFontsConf([](QByteArray &xml) {
            QByteArray dirs;
            for (const QString &dir : {movingFolder(), missingFolder(2), missingFolder(3)})
                dirs += "  <dir>" + QFile::encodeName(dir.toHtmlEscaped()) + "</dir>\n";
            xml.replace("</fontconfig>", dirs + "</fontconfig>");
        });
        if (!QDir().mkpath(movingFolder()) || !QDir().mkpath(foldersRoot() + QStringLiteral("/home/.local"))
            || !QDir().mkpath(foldersRoot() + QStringLiteral("/other-home")))
            qFatal("cannot make the font folders");
        if (!test::makeFixtureFont(movingFolder() + QStringLiteral("/MikeMoved-Regular.ttf"),
                                   QStringLiteral("Mike Moved")))
            qFatal("cannot make a font");
        test::cacheFixtureFonts();
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void folderMovedAwayAndMadeAgain();
    void missingFolderAppears_data();
    void missingFolderAppears();
    void linkToPipeDoesNotHoldBackLaterFonts();

private:
    // Installs a new font of that family in folder and waits until the
    // program has read the folders again; false when it never does.
    bool install(const QString &folder, const QString &family);
    QStringList refreshed();

    QTemporaryDir m_workshop;
    std::unique_ptr<TForm1> m_form;
};

void TestFontFolders::initTestCase()
{
    QVERIFY(m_workshop.isValid());
    resolveApplicationFont();
    m_form = test::makeSteadyForm();
    QVERIFY(test::listItems(m_form->lst1).contains(QStringLiteral("Mike Moved")));
}

void TestFontFolders::cleanupTestCase()
{
    m_form.reset();
}

bool TestFontFolders::install(const QString &folder, const QString &family)
{
    const QString file = QString(family).remove(QLatin1Char(' ')) + QStringLiteral("-Regular.ttf");
    if (!test::makeFixtureFont(m_workshop.filePath(file), family))
        return false;
    // Past the quiet spell of what came before, so the copy is a change of its own.
    QTest::qWait(500);
    QSignalSpy changed(&ProgramFonts::instance(), &ProgramFonts::changed);
    if (!QFile::copy(m_workshop.filePath(file), folder + QLatin1Char('/') + file))
        return false;
    // A rescan may be under way already; whatever it found, the font must
    // come in with one that ends after the copy.
    QElapsedTimer clock;
    clock.start();
    while (!screenFonts().names().contains(family)) {
        const qint64 left = 15000 - clock.elapsed();
        if (left <= 0 || !changed.wait(int(left)))
            return false;
    }
    return true;
}

QStringList TestFontFolders::refreshed()
{
    m_form->btn2->click();
    return test::listItems(m_form->lst1);
}

void TestFontFolders::folderMovedAwayAndMadeAgain()
{
    const QString trash = foldersRoot() + QStringLiteral("/Trash/files");
    QVERIFY(QDir().mkpath(trash));
    // As a file manager moves it to the trash: renamed on the same file system.
    QVERIFY(QDir().rename(movingFolder(), trash + QStringLiteral("/fonts")));
    QVERIFY(QDir().mkpath(movingFolder()));
    QVERIFY(install(movingFolder(), QStringLiteral("November New")));

    const QStringList listed = refreshed();
    QVERIFY(listed.contains(QStringLiteral("November New")));
    QVERIFY(!listed.contains(QStringLiteral("Mike Moved")));
}

void TestFontFolders::missingFolderAppears_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("family");
    QTest::newRow("~/.local/share missing") << 2 << QStringLiteral("Oscar Appeared");
    QTest::newRow("~/.local missing as well") << 3 << QStringLiteral("Papa Appeared");
}

void TestFontFolders::missingFolderAppears()
{
    QFETCH(int, depth);
    QFETCH(QString, family);
    const QString folder = missingFolder(depth);
    QVERIFY(!QFileInfo::exists(QFileInfo(folder).path()));

    // mkdir -p, then the font copied in.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(install(folder, family));
    QVERIFY(refreshed().contains(family));
    m_form->edt4->setText(family);
    m_form->btn6->click();
    QCOMPARE(QFontInfo(m_form->lbl11->font()).family(), family);
}

void TestFontFolders::linkToPipeDoesNotHoldBackLaterFonts()
{
    // The pipe itself is elsewhere; only a link to it is among the fonts.
    const QByteArray pipe = QFile::encodeName(m_workshop.filePath(QStringLiteral("pipe")));
    QCOMPARE(::mkfifo(pipe.constData(), 0644), 0);
    const QString link = test::fixtureFontDir() + QStringLiteral("/Pipe-Link.ttf");
    QVERIFY(QFile::link(QFile::decodeName(pipe), link));
    auto removeLink = qScopeGuard([&] { QFile::remove(link); });

    QVERIFY(install(test::fixtureFontDir(), QStringLiteral("Quebec Later")));
    QVERIFY(refreshed().contains(QStringLiteral("Quebec Later")));
}

ORVANE_TEST_MAIN(TestFontFolders, "Arial", "Trebuchet MS", "Delta Sans")

#include "tst_fontfolders.moc"

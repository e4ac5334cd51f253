// SPDX-License-Identifier: MIT
// Font files opened by name, as a file manager or a drop hands them over: the
// file's families join the list for this run, marked as not installed, the
// first is selected and drawn, and nothing is installed. What is no font file
// is refused in one line, and the window carries on as it was. A file written
// again while it is open is drawn anew by itself.
#include "AutoLabel.h"
#include "FontResolver.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "Unit1.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace orvane;

namespace {

// The sample is exactly as wide as its text drawn in its font now.
bool fitsItsText(const AutoLabel *label)
{
    return label->width() == QFontMetrics(label->font()).size(Qt::TextShowMnemonic, label->text()).width();
}

} // namespace

class TestOpenFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aFileOpensWithItsFamiliesSelected_data();
    void aFileOpensWithItsFamiliesSelected();
    void whatIsNoFontIsRefusedInOneLine_data();
    void whatIsNoFontIsRefusedInOneLine();
    void aDroppedFileOpens();
    void anOpenedFileWrittenAgainIsDrawnAnew_data();
    void anOpenedFileWrittenAgainIsDrawnAnew();

private:
    QTemporaryDir workshop;
    std::unique_ptr<TForm1> form;
};

void TestOpenFiles::initTestCase()
{
    QVERIFY(workshop.isValid());
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    python.start(QStringLiteral(ORVANE_FIXTURE_PYTHON), {QStringLiteral(ORVANE_MAKE_OPEN_FONTS), workshop.path()});
    QVERIFY(python.waitForFinished(120000));
    QCOMPARE(python.exitCode(), 0);
    resolveApplicationFont();
    form = std::make_unique<TForm1>();
    Form1 = form.get();
}

void TestOpenFiles::cleanupTestCase()
{
    Form1 = nullptr;
    form.reset();
}

void TestOpenFiles::aFileOpensWithItsFamiliesSelected_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("families");
    QTest::newRow("TrueType") << QStringLiteral("OscarOpen-Regular.ttf") << QStringList{"Oscar Open"};
    QTest::newRow("OpenType with CFF outlines") << QStringLiteral("PapaCff-Regular.otf") << QStringList{"Papa Cff"};
    QTest::newRow("a collection") << QStringLiteral("Quebec.ttc") << QStringList{"Quebec One", "Quebec Two"};
    QTest::newRow("a variable font") << QStringLiteral("RomeoVary.ttf") << QStringList{"Romeo Vary"};
    QTest::newRow("a path with spaces") << QStringLiteral("a folder with spaces/Sierra Spaced.ttf")
                                        << QStringList{"Sierra Spaced"};
    QTest::newRow("a relative path") << QStringLiteral("./relative/TangoNear-Regular.ttf") << QStringList{"Tango Near"};
}

void TestOpenFiles::aFileOpensWithItsFamiliesSelected()
{
    QFETCH(QString, file);
    QFETCH(QStringList, families);
    const int before = form->lst1->count();
    for (const QString &family : std::as_const(families))
        QVERIFY(!test::listItems(form->lst1).contains(family));

    QString path = workshop.filePath(file);
    const QString working = QDir::currentPath();
    if (file.startsWith(QLatin1String("./"))) {
        QVERIFY(QDir::setCurrent(workshop.path()));
        path = file;
    }
    const QStringList problems = form->openFontFiles({path});
    QDir::setCurrent(working);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

    // In the list for this run, counted in the total, in italics.
    QCOMPARE(form->lst1->count(), before + families.size());
    QCOMPARE(form->lbl2->caption(), QStringLiteral("Total Fonts : %1").arg(before + families.size()));
    for (const QString &family : std::as_const(families)) {
        const QList<QListWidgetItem *> items = form->lst1->findItems(family, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        QVERIFY(items.first()->font().italic());
    }
    QCOMPARE(form->lst1->currentItem()->text(), families.first());
    QVERIFY(!form->lst1->findItems(QStringLiteral("Arial"), Qt::MatchExactly).first()->font().italic());
    // Drawn in its own face.
    QCOMPARE(QFontInfo(form->lbl7->font()).family(), families.first());
    QCOMPARE(QFontInfo(form->lbl11->font()).family(), families.first());

    // Nothing installed: no user font folder was made or written.
    for (const QString &folder :
         {QDir::homePath() + QStringLiteral("/.fonts"), QDir::homePath() + QStringLiteral("/.local/share/fonts"),
          qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/fonts")})
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
    QVERIFY(!QFileInfo::exists(test::fixtureFontDir() + u'/' + QFileInfo(file).fileName()));
}

void TestOpenFiles::whatIsNoFontIsRefusedInOneLine_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a text file") << QStringLiteral("text");
    QTest::newRow("a missing file") << QStringLiteral("missing");
    QTest::newRow("a named pipe") << QStringLiteral("pipe");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("a 2 GB sparse file") << QStringLiteral("sparse");
    QTest::newRow("a font with a broken table") << QStringLiteral("broken");
}

void TestOpenFiles::whatIsNoFontIsRefusedInOneLine()
{
    QFETCH(QString, kind);
    QString path = workshop.filePath(QStringLiteral("bad-") + kind + QStringLiteral(".ttf"));
    if (kind == QLatin1String("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("This is not a font.\n");
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("sparse")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(2) << 30));
    } else if (kind == QLatin1String("broken")) {
        path = workshop.filePath(QStringLiteral("Broken-Regular.ttf"));
    }
    form->edt4->setText(QStringLiteral("Arial"));
    form->btn6Click();
    const QStringList before = test::listItems(form->lst1);

    const QStringList problems = form->openFontFiles({path});
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.first().startsWith(path + QStringLiteral(": ")), qPrintable(problems.first()));
    QVERIFY(problems.first().size() > path.size() + 4);
    QVERIFY(!problems.first().contains(u'\n'));
    // The window carries on as it was.
    QCOMPARE(test::listItems(form->lst1), before);
    QCOMPARE(form->lst1->currentItem()->text(), QStringLiteral("Arial"));
    QFile::remove(path);
}

void TestOpenFiles::aDroppedFileOpens()
{
    QMimeData data;
    const QString path = workshop.filePath(QStringLiteral("Quebec.ttc"));
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    QCOMPARE(form->lst1->currentItem()->text(), QStringLiteral("Quebec One"));

    // What cannot be opened is said in a box, as plain text.
    const QString bad = workshop.filePath(QStringLiteral("<b>not a font<br>.ttf"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("nothing\n");
    file.close();
    data.setUrls({QUrl::fromLocalFile(bad)});
    test::MessageBoxAnswerer answerer(QMessageBox::Ok);
    QDragEnterEvent badEnter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &badEnter);
    QVERIFY(badEnter.isAccepted());
    QDropEvent badDrop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &badDrop);
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY(answerer.seen.first().text.startsWith(bad + QStringLiteral(": ")));
    QCOMPARE(form->lst1->currentItem()->text(), QStringLiteral("Quebec One"));
}

// An opened file written again while the window shows it, as a font editor
// exports it: in place (cp keeps the inode), slowly (emptied, then written in
// steps), with its old size and modification time, removed and written
// again, or under another family name. Qt never reads the file itself, the
// new design is drawn without Refresh or Go, and while the file is not whole
// (or not there) the copy before stays drawn.
void TestOpenFiles::anOpenedFileWrittenAgainIsDrawnAnew_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("renamed");
    QTest::newRow("copied over in place")
        << QStringLiteral("in place") << 0.6 << 2.0 << QStringLiteral("Uniform One") << QString();
    QTest::newRow("emptied, then written in steps")
        << QStringLiteral("slowly") << 0.6 << 2.0 << QStringLiteral("Uniform Two") << QString();
    QTest::newRow("the same size and modification time")
        << QStringLiteral("same time") << 2.0 << 2.5 << QStringLiteral("Uniform Three") << QString();
    QTest::newRow("removed, then written again")
        << QStringLiteral("removed") << 0.6 << 2.0 << QStringLiteral("Uniform Five") << QString();
    QTest::newRow("under another family name")
        << QStringLiteral("in place") << 0.6 << 2.0 << QStringLiteral("Uniform Four") << QStringLiteral("Victor New");
}

void TestOpenFiles::anOpenedFileWrittenAgainIsDrawnAnew()
{
    QFETCH(QString, how);
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(QString, family);
    QFETCH(QString, renamed);
    const QString newFamily = renamed.isEmpty() ? family : renamed;
    const QString first = workshop.filePath(family + QStringLiteral(" first.ttf"));
    const QString second = workshop.filePath(family + QStringLiteral(" second.ttf"));
    QVERIFY(test::makeFixtureFont(first, family, QStringLiteral("Regular"), before));
    QVERIFY(test::makeFixtureFont(second, newFamily, QStringLiteral("Regular"), after));
    QFile secondFile(second);
    QVERIFY(secondFile.open(QIODevice::ReadOnly));
    const QByteArray design = secondFile.readAll();
    const QString opened = workshop.filePath(QStringLiteral("designing/") + family + QStringLiteral(".ttf"));
    QVERIFY(QDir().mkpath(QFileInfo(opened).path()));
    QVERIFY(QFile::copy(first, opened));

    QVERIFY(form->openFontFiles({opened}).isEmpty());
    QCOMPARE(form->lst1->currentItem()->text(), family);
    form->edt2->setText(QStringLiteral("AB"));
    QTRY_COMPARE(form->lbl7->text(), QStringLiteral("AB"));
    QTRY_VERIFY(fitsItsText(form->lbl7));
    const int firstWidth = form->lbl7->width();
    form->grab();
    const int total = form->lst1->count();

    // Characters not drawn yet, so that Qt has to read their glyphs now.
    const auto typeNewCharacters = [&](const QString &text) {
        form->edt2->setText(text);
        QTRY_COMPARE(form->lbl7->text(), text);
        form->lst2->setCurrentRow(form->lst2->count() - 1);
        form->grab();
    };
    if (how == QLatin1String("removed")) {
        QVERIFY(QFile::remove(opened));
        typeNewCharacters(QStringLiteral("ABqr"));
        // Past the quiet spell: the copy before stays drawn meanwhile.
        QTest::qWait(400);
        QCOMPARE(QFontInfo(form->lbl7->font()).family(), family);
        QFile file(opened);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(design), design.size());
        file.close();
        typeNewCharacters(QStringLiteral("ABqrst"));
    } else {
        int steps = 0;
        QVERIFY(test::writeAsExported(opened, design, how, [&](bool whole) {
            typeNewCharacters(QStringLiteral("ABwxyz") + QString::number(steps++));
            // Each part outlasts the quiet spell, so that the half-written
            // file is seen in between: the copy before stays drawn, never a
            // fallback.
            if (!whole) {
                QTest::qWait(400);
                QCOMPARE(QFontInfo(form->lbl7->font()).family(), family);
            }
        }));
        if (QTest::currentTestFailed())
            return;
    }
    form->edt2->setText(QStringLiteral("AB"));
    QTRY_COMPARE(form->lbl7->text(), QStringLiteral("AB"));

    // The new design, by itself: no Refresh, no Go; under a new name the
    // list's entry follows, still selected and still marked as opened.
    const int wanted = int(firstWidth * (after / before + 1) / 2);
    QTRY_VERIFY2_WITH_TIMEOUT(form->lst1->currentItem()->text() == newFamily && fitsItsText(form->lbl7)
                                  && form->lbl7->width() > wanted,
                              qPrintable(QStringLiteral("%1 then %2").arg(firstWidth).arg(form->lbl7->width())), 10000);
    QCOMPARE(QFontInfo(form->lbl7->font()).family(), newFamily);
    QCOMPARE(QFontInfo(form->lbl11->font()).family(), newFamily);
    QCOMPARE(QFontInfo(form->lst2->font()).family(), newFamily);
    QCOMPARE(form->lst1->count(), total);
    QVERIFY(form->lst1->currentItem()->font().italic());
    if (!renamed.isEmpty())
        QVERIFY(form->lst1->findItems(family, Qt::MatchExactly).isEmpty());
}

ORVANE_TEST_MAIN(TestOpenFiles, "Arial", "Trebuchet MS", "Delta Sans")

#include "tst_openfiles.moc"

// SPDX-License-Identifier: MIT
#include "AutoLabel.h"
#include "FontCatalogue.h"
#include "FontResolver.h"
#include "ProgramFonts.h"
#include "Unit1.h"
#include "testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <cstdio>

using namespace orvane;

namespace {

// The sample is exactly as wide as its text drawn in its font now.
bool fitsItsText(const AutoLabel *label)
{
    return label->width() == QFontMetrics(label->font()).size(Qt::TextShowMnemonic, label->text()).width();
}

bool replaceFile(const QString &source, const QString &target, bool inPlace)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = from.readAll();
    if (inPlace) {
        QFile to(target);
        return to.open(QIODevice::ReadWrite) && to.resize(0) && to.write(data) == data.size();
    }
    const QString written = target + QStringLiteral(".new");
    QFile to(written);
    if (!to.open(QIODevice::WriteOnly) || to.write(data) != data.size())
        return false;
    to.close();
    return ::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) == 0;
}

} // namespace

// A font installed while the program runs, end to end: the folder watch,
// fontconfig, the catalogue, Qt's own font list and the window's Refresh.
class TestFontChange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void installedFontAppearsAfterRefresh();
    void aReplacedFontIsDrawnAfresh_data();
    void aReplacedFontIsDrawnAfresh();
    void aNewFallbackResizesTheSamples();
    void aShownFontRewrittenIsDrawnByItself_data();
    void aShownFontRewrittenIsDrawnByItself();

private:
    QTemporaryDir workshop;
    std::unique_ptr<TForm1> form;
};

void TestFontChange::initTestCase()
{
    QVERIFY(workshop.isValid());
    resolveApplicationFont();
    form = std::make_unique<TForm1>();
    Form1 = form.get();
}

void TestFontChange::cleanupTestCase()
{
    form.reset();
}

void TestFontChange::installedFontAppearsAfterRefresh()
{
    const QString family = QStringLiteral("Kilo Fresh");
    // Wider than every face installed, so a fallback cannot pass for it.
    const QString made = workshop.filePath(QStringLiteral("KiloFresh-Regular.ttf"));
    QVERIFY(test::makeFixtureFont(made, family, QStringLiteral("Regular"), 2.0));

    const QStringList before = orvane::test::listItems(form->lst1);
    const int total = before.size();
    QCOMPARE(form->lbl2->caption(), QStringLiteral("Total Fonts : %1").arg(total));
    QVERIFY(!before.contains(family));

    QSignalSpy announced(&ProgramFonts::instance(), &ProgramFonts::changed);
    QVERIFY(QFile::copy(made, test::fixtureFontDir() + QStringLiteral("/KiloFresh-Regular.ttf")));
    QTRY_VERIFY_WITH_TIMEOUT(announced.count() > 0, 5000);
    // The window's list is a copy: it changes on Refresh, not before.
    QCOMPARE(orvane::test::listItems(form->lst1), before);

    form->btn2->click();
    QCOMPARE(form->lbl2->caption(), QStringLiteral("Total Fonts : %1").arg(total + 1));
    const QStringList after = orvane::test::listItems(form->lst1);
    QCOMPARE(after.count(family), 1);
    QCOMPARE(form->lst1->currentRow(), 0);

    form->edt4->setText(QStringLiteral("kilo fresh"));
    form->btn6->click();
    QCOMPARE(form->lst1->currentRow(), after.indexOf(family));
    QCOMPARE(
        form->lbl3->caption(),
        QStringLiteral("Selected Font : Kilo Fresh  |  Index : %1/%2").arg(after.indexOf(family) + 1).arg(total + 1));
    QCOMPARE(QFontInfo(form->lbl7->font()).family(), family);
    QCOMPARE(QFontInfo(form->lbl11->font()).family(), family);
    QCOMPARE(QFontInfo(form->lst2->font()).family(), family);
}

// A font replaced by a new design under the same family name while it is
// shown: the new design is drawn, and the samples are as wide as it draws.
void TestFontChange::aReplacedFontIsDrawnAfresh_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("refresh");
    QTest::newRow("copied over, then Go to it again") << true << false;
    QTest::newRow("moved over, then Go to it again") << false << false;
    QTest::newRow("copied over, then Refresh") << true << true;
    QTest::newRow("moved over, then Refresh") << false << true;
}

void TestFontChange::aReplacedFontIsDrawnAfresh()
{
    QFETCH(bool, inPlace);
    QFETCH(bool, refresh);
    const QString family = QStringLiteral("Romeo Redesign");
    const QString installed = test::fixtureFontDir() + QStringLiteral("/RomeoRedesign-Regular.ttf");
    const QString narrow = workshop.filePath(QStringLiteral("narrow.ttf"));
    const QString wide = workshop.filePath(QStringLiteral("wide.ttf"));
    if (!QFile::exists(narrow)) {
        QVERIFY(test::makeFixtureFont(narrow, family, QStringLiteral("Regular"), 0.6));
        QVERIFY(test::makeFixtureFont(wide, family, QStringLiteral("Regular"), 2.0));
    }
    QSignalSpy announced(&ProgramFonts::instance(), &ProgramFonts::changed);
    QVERIFY(replaceFile(narrow, installed, false));
    QTRY_VERIFY_WITH_TIMEOUT(announced.count() > 0, 5000);
    form->btn2->click();
    form->edt4->setText(family);
    form->btn6->click();
    QCOMPARE(QFontInfo(form->lbl7->font()).family(), family);
    QTRY_VERIFY(fitsItsText(form->lbl7));
    const int narrowWidth = form->lbl7->width();

    announced.clear();
    QVERIFY(replaceFile(wide, installed, inPlace));
    // Written in place, the file changes but its folder does not: nothing
    // tells the watcher.
    if (!inPlace)
        QTRY_VERIFY_WITH_TIMEOUT(announced.count() > 0, 5000);
    if (refresh)
        form->btn2->click();
    form->edt4->setText(family);
    form->btn6->click();
    QVERIFY(form->lst1->currentItem());
    QCOMPARE(form->lst1->currentItem()->text(), family);
    QTRY_VERIFY(fitsItsText(form->lbl7));
    QVERIFY2(form->lbl7->width() > narrowWidth * 2,
             qPrintable(QStringLiteral("%1 then %2").arg(narrowWidth).arg(form->lbl7->width())));
}

// A font installed while a family is shown that draws characters the family
// lacks: the samples are as wide as what is drawn now.
void TestFontChange::aNewFallbackResizesTheSamples()
{
    form->edt4->setText(QStringLiteral("Arial"));
    form->btn6->click();
    form->edt2->setText(QStringLiteral("A") + QChar(0x2604) + QChar(0x2604) + QChar(0x2604));
    QTRY_COMPARE(form->lbl7->text(), form->edt2->text());
    QTRY_VERIFY(fitsItsText(form->lbl7));
    const int before = form->lbl7->width();

    const QString made = workshop.filePath(QStringLiteral("SierraComet-Regular.ttf"));
    QVERIFY(test::makeFixtureFont(made, QStringLiteral("Sierra Comet"), QStringLiteral("Regular"), 3.0,
                                  QStringLiteral("2604")));
    QSignalSpy announced(&ProgramFonts::instance(), &ProgramFonts::changed);
    QVERIFY(QFile::copy(made, test::fixtureFontDir() + QStringLiteral("/SierraComet-Regular.ttf")));
    QTRY_VERIFY_WITH_TIMEOUT(announced.count() > 0, 5000);
    QTRY_VERIFY(fitsItsText(form->lbl7));
    QVERIFY2(form->lbl7->width() != before, qPrintable(QString::number(before)));
}

// The shown font written again while the window shows it, as a font editor
// exports it: in place (cp keeps the inode), slowly (emptied, then written in
// steps), with its old size and time, or removed and installed again. Qt must
// never read a file that changes under it (that crashed in FreeType as soon
// as a glyph not drawn yet was needed), and the new design is drawn without
// Refresh or Go.
void TestFontChange::aShownFontRewrittenIsDrawnByItself_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::newRow("copied over in place") << QStringLiteral("in place") << 0.6 << 2.0;
    QTest::newRow("emptied, then written in steps") << QStringLiteral("slowly") << 0.6 << 2.0;
    QTest::newRow("the same size and modification time") << QStringLiteral("same time") << 2.0 << 2.5;
    QTest::newRow("removed, then installed again") << QStringLiteral("reinstalled") << 0.6 << 2.0;
}

void TestFontChange::aShownFontRewrittenIsDrawnByItself()
{
    QFETCH(QString, how);
    QFETCH(double, before);
    QFETCH(double, after);
    const QString family = QStringLiteral("Tango Live");
    const QString installed = test::fixtureFontDir() + QStringLiteral("/TangoLive-Regular.ttf");
    const auto design = [&](double scale) {
        const QString path = workshop.filePath(QStringLiteral("tango-%1.ttf").arg(scale));
        if (!QFile::exists(path) && !test::makeFixtureFont(path, family, QStringLiteral("Regular"), scale))
            return QByteArray();
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray first = design(before);
    const QByteArray second = design(after);
    QVERIFY(!first.isEmpty() && !second.isEmpty());

    QSignalSpy announced(&ProgramFonts::instance(), &ProgramFonts::changed);
    QVERIFY(replaceFile(workshop.filePath(QStringLiteral("tango-%1.ttf").arg(before)), installed, false));
    QTRY_VERIFY_WITH_TIMEOUT(announced.count() > 0, 5000);
    form->btn2->click();
    form->edt4->setText(family);
    form->btn6->click();
    QCOMPARE(form->lst1->currentItem()->text(), family);
    form->edt2->setText(QStringLiteral("AB"));
    QTRY_COMPARE(form->lbl7->text(), QStringLiteral("AB"));
    QTRY_VERIFY(fitsItsText(form->lbl7));
    const int firstWidth = form->lbl7->width();
    // Every glyph the window shows now is in Qt's hands.
    form->grab();

    // Characters not drawn yet, so that Qt has to read their glyphs now.
    const auto typeNewCharacters = [&](const QString &text) {
        form->edt2->setText(text);
        QTRY_COMPARE(form->lbl7->text(), text);
        form->lst2->setCurrentRow(form->lst2->count() - 1);
        form->grab();
    };
    announced.clear();
    if (how != QLatin1String("reinstalled")) {
        int steps = 0;
        QVERIFY(test::writeAsExported(installed, second, how, [&](bool whole) {
            typeNewCharacters(QStringLiteral("ABwxyz") + QString::number(steps++));
            // Each part outlasts the quiet spell, so that the half-written
            // file is seen, and drawn from, in between.
            if (!whole)
                QTest::qWait(400);
        }));
    } else {
        QVERIFY(QFile::remove(installed));
        QTRY_VERIFY_WITH_TIMEOUT(announced.count() > 0, 5000);
        typeNewCharacters(QStringLiteral("ABqr"));
        QVERIFY(QFile::copy(workshop.filePath(QStringLiteral("tango-%1.ttf").arg(after)), installed));
        typeNewCharacters(QStringLiteral("ABqrst"));
    }
    form->edt2->setText(QStringLiteral("AB"));
    QTRY_COMPARE(form->lbl7->text(), QStringLiteral("AB"));

    // The new design, by itself: no Refresh, no Go.
    const int wanted = int(firstWidth * (after / before + 1) / 2);
    QTRY_VERIFY2_WITH_TIMEOUT(fitsItsText(form->lbl7) && form->lbl7->width() > wanted,
                              qPrintable(QStringLiteral("%1 then %2").arg(firstWidth).arg(form->lbl7->width())), 10000);
    QCOMPARE(form->lst1->currentItem()->text(), family);
    QCOMPARE(QFontInfo(form->lbl11->font()).family(), family);
    QCOMPARE(QFontInfo(form->lst2->font()).family(), family);
}

ORVANE_TEST_MAIN(TestFontChange, "Arial", "Trebuchet MS", "Delta Sans")
#include "tst_fontchange.moc"

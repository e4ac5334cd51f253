// SPDX-License-Identifier: MIT
#include "AutoLabel.h"
#include "FontResolver.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "Unit1.h"
#include "steadyform.h"
#include "testsupport.h"

#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

using namespace orvane;

namespace {

// Real fonts name their faces this way: a static family of eight weights and
// widths (each face its own width scale, see make_fonts.py's FACES), a
// variable upright and italic with named instances, a font with an English
// and a Japanese family name, and a bitmap font, which has no name table.
const QString staticFamily = QStringLiteral("Kilo Sans");
const QString variableFamily = QStringLiteral("Vary");
const QString localizedFamily = QStringLiteral("Nihon Mincho");
const QString bitmapFamily = QStringLiteral("Oscar Bitmap");
const QString sample = QStringLiteral("Hamburgefonstiv");
// Only "Papa Stars" has the star: every other family draws it with a stand-in.
const QString starsFamily = QStringLiteral("Papa Stars");
const QString starCodePoint = QStringLiteral("2605");
// Installed in a folder of its own, which a user rule draws aliased.
const QString aliasedFamily = QStringLiteral("Lima Serif");
const QString aliasedFolder = QStringLiteral("/aliased-by-rule/");
// Families named as Qt's generic ones, and the families the user's aliases
// prefer for those names.
const QString monoAlias = QStringLiteral("Quebec Mono");
const QString serifAlias = QStringLiteral("Romeo Serif");
const QStringList fourStyles = {QStringLiteral("Regular"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                                QStringLiteral("Bold Italic")};

// Every entry the fixture fonts make, in the list's order.
// clang-format off
const QStringList expectedEntries = {
    QStringLiteral("Arial"),
    QStringLiteral("Default"),
    QStringLiteral("Kilo Sans"),
    QStringLiteral("Kilo Sans Condensed"),
    QStringLiteral("Kilo Sans Light"),
    QStringLiteral("Lima Serif"),
    QStringLiteral("monospace"),
    QStringLiteral("Nihon Mincho"),
    QStringLiteral("Oscar Bitmap"),
    QStringLiteral("Papa Stars"),
    QStringLiteral("Quebec Mono"),
    QStringLiteral("Romeo Serif"),
    QStringLiteral("serif"),
    QStringLiteral("Vary"),
    QStringLiteral("Vary Light"),
    QStringLiteral("Vary Thin"),
};
// clang-format on

// How much wider than Kilo Sans Regular the sample is in the entry's face.
qreal widthRatio(const QString &entry, bool bold, bool italic)
{
    showFamily(entry);
    QFont font(drawingFamilyFor(entry));
    font.setPixelSize(400);
    font.setBold(bold);
    font.setItalic(italic);
    const qreal width = QFontMetricsF(font).horizontalAdvance(sample);
    QFont reference(drawingFamilyFor(staticFamily));
    reference.setPixelSize(400);
    return width / QFontMetricsF(reference).horizontalAdvance(sample);
}

// Whether the sample comes out with no partly covered pixel: drawn aliased.
bool drawnAliased(const QString &entry, bool bold, bool italic)
{
    showFamily(entry);
    QFont font(drawingFamilyFor(entry));
    font.setPixelSize(37);
    font.setBold(bold);
    font.setItalic(italic);
    QImage image(900, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(10.3, 55.0), sample);
    painter.end();
    int inked = 0;
    int partly = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            inked += alpha > 0;
            partly += alpha > 0 && alpha < 255;
        }
    }
    if (inked == 0)
        qFatal("nothing drawn in %s", qPrintable(entry));
    return partly == 0;
}

} // namespace

class TestFaces : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        const QString dir = test::fixtureFontDir();
        if (!test::makeFixtureFaces(dir, QStringLiteral("static"), staticFamily)
            || !test::makeFixtureFaces(dir, QStringLiteral("variable"), variableFamily)
            || !test::makeFixtureFaces(dir, QStringLiteral("localized"), localizedFamily)
            || !test::makeFixtureFaces(dir, QStringLiteral("bitmap"), bitmapFamily)
            || !test::makeFixtureFont(dir + QStringLiteral("/Papa-Stars-Regular.ttf"), starsFamily,
                                      QStringLiteral("Regular"), 0.7, starCodePoint)
            || !test::makeFixtureFont(dir + QStringLiteral("/Papa-Stars-Italic.ttf"), starsFamily,
                                      QStringLiteral("Italic"), 0.7, starCodePoint))
            qFatal("cannot make the fixture faces");
        const QString aliased = dir + aliasedFolder;
        QDir().mkpath(aliased);
        for (const QString &style : {QStringLiteral("Regular"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                                     QStringLiteral("Bold Italic")}) {
            QString file = aliased + QStringLiteral("Lima-Serif-") + style + QStringLiteral(".ttf");
            if (!test::makeFixtureFont(file.remove(u' '), aliasedFamily, style))
                qFatal("cannot make the fixture faces");
        }
        for (const QString &style : fourStyles) {
            const QString file = dir + QStringLiteral("/%1-") + QString(style).remove(u' ') + QStringLiteral(".ttf");
            if (!test::makeFixtureFont(file.arg(QStringLiteral("Quebec-Mono")), monoAlias, style, 1.5)
                || !test::makeFixtureFont(file.arg(QStringLiteral("Romeo-Serif")), serifAlias, style, 1.3))
                qFatal("cannot make the fixture faces");
        }
        if (!test::makeFixtureFont(dir + QStringLiteral("/monospace.ttf"), QStringLiteral("monospace"),
                                   QStringLiteral("Regular"), 0.5)
            || !test::makeFixtureFont(dir + QStringLiteral("/serif.ttf"), QStringLiteral("serif"),
                                      QStringLiteral("Regular"), 0.55))
            qFatal("cannot make the fixture faces");
        test::editFontsConf([](QByteArray &xml) {
            xml.replace("</fontconfig>", "<alias><family>monospace</family><prefer><family>" + monoAlias.toUtf8()
                                             + "</family></prefer></alias>\n<alias><family>serif</family><prefer>"
                                               "<family>"
                                             + serifAlias.toUtf8() + "</family></prefer></alias>\n</fontconfig>");
        });
        // A user's rule that tests a font's file, as a plain Qt program
        // applies it to the installed files.
        test::editFontsConf([](QByteArray &xml) {
            xml.replace("</fontconfig>", "<match target=\"font\"><test name=\"file\" compare=\"contains\"><string>"
                                             + aliasedFolder.toUtf8()
                                             + "</string></test><edit name=\"antialias\" mode=\"assign\">"
                                               "<bool>false</bool></edit></match>\n</fontconfig>");
        });
        test::cacheFixtureFonts();
    }

private Q_SLOTS:
    void initTestCase();
    void everyFaceHasAnEntry_data();
    void everyFaceHasAnEntry();
    void anEntryDrawsItsOwnFaces_data();
    void anEntryDrawsItsOwnFaces();
    void totalGoToAndSaveFollowTheEntries();
    void standInsFollowTheSampleStyle_data();
    void standInsFollowTheSampleStyle();
    void rulesTestingTheFileSeeTheInstalledFile_data();
    void rulesTestingTheFileSeeTheInstalledFile();
    void genericNamesDrawWhatTheirAliasesPrefer_data();
    void genericNamesDrawWhatTheirAliasesPrefer();
};

void TestFaces::initTestCase()
{
    resolveApplicationFont();
    // Drawable all along, as the windows' own families are: Qt sees their
    // faces beside those of the entry shown, under their families' names.
    keepFamiliesDrawable({staticFamily, variableFamily});
}

void TestFaces::everyFaceHasAnEntry_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("Japanese") << QLocale(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("C") << QLocale::c();
}

void TestFaces::everyFaceHasAnEntry()
{
    QFETCH(QLocale, locale);
    const QLocale before;
    QLocale::setDefault(locale);
    screenFonts().invalidate();
    const QStringList names = screenFonts().names();
    QLocale::setDefault(before);
    screenFonts().invalidate();

    QCOMPARE(names, expectedEntries);
    QStringList reported = fontconfigFamilies();
    QCOMPARE(reported.size(), expectedEntries.size() - 1);
}

void TestFaces::anEntryDrawsItsOwnFaces_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<qreal>("ratio");

    // The static family: see make_fonts.py's FACES.
    QTest::newRow("Regular") << staticFamily << false << false << 1.0;
    QTest::newRow("Bold") << staticFamily << true << false << 1.2;
    QTest::newRow("Italic") << staticFamily << false << true << 1.4;
    QTest::newRow("Bold Italic") << staticFamily << true << true << 1.6;
    QTest::newRow("Light") << staticFamily + QStringLiteral(" Light") << false << false << 1.8;
    QTest::newRow("Light Italic") << staticFamily + QStringLiteral(" Light") << false << true << 2.0;
    // No bold face of its own: the Light face made bolder, as for any family
    // without a bold face.
    QTest::newRow("Light, bold") << staticFamily + QStringLiteral(" Light") << true << false << 1.8;
    QTest::newRow("Condensed") << staticFamily + QStringLiteral(" Condensed") << false << false << 0.6;
    QTest::newRow("Condensed Bold") << staticFamily + QStringLiteral(" Condensed") << true << false << 0.8;
    // The variable family's named instances: see make_fonts.py's INSTANCES.
    QTest::newRow("variable Regular") << variableFamily << false << false << 1.0;
    QTest::newRow("variable Bold") << variableFamily << true << false << 2.5;
    QTest::newRow("variable Light") << variableFamily + QStringLiteral(" Light") << false << false << 0.8333;
    QTest::newRow("variable Light Italic") << variableFamily + QStringLiteral(" Light") << false << true << 0.9167;
    QTest::newRow("variable Thin") << variableFamily + QStringLiteral(" Thin") << false << false << 0.5;
    QTest::newRow("localized") << localizedFamily << false << false << 1.0;
}

void TestFaces::anEntryDrawsItsOwnFaces()
{
    QFETCH(QString, entry);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(qreal, ratio);

    QVERIFY(screenFonts().contains(entry));
    const qreal drawn = widthRatio(entry, bold, italic);
    // Faces differ by a tenth at least; a face made bolder is a little wider.
    QVERIFY2(drawn > ratio - 0.02 && drawn < ratio + 0.05,
             qPrintable(QStringLiteral("%1 instead of %2").arg(drawn).arg(ratio)));
}

void TestFaces::totalGoToAndSaveFollowTheEntries()
{
    auto form = test::makeSteadyForm();
    QCOMPARE(test::listItems(form->lst1), expectedEntries);
    QCOMPARE(form->lbl2->caption(), QStringLiteral("Total Fonts : %1").arg(expectedEntries.size()));

    const QString condensed = staticFamily + QStringLiteral(" Condensed");
    form->edt4->setText(condensed.toLower());
    form->btn6->click();
    QCOMPARE(form->lst1->currentItem()->text(), condensed);
    QCOMPARE(form->edt3->text(), QString::number(expectedEntries.indexOf(condensed) + 1));

    const int thin = expectedEntries.indexOf(variableFamily + QStringLiteral(" Thin"));
    form->edt3->setText(QString::number(thin + 1));
    form->btn5->click();
    QCOMPARE(form->edt4->text(), expectedEntries.at(thin));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("entries.txt"));
    const QFileDialog *dialog =
        test::runFileDialog(form->btn9, [&](QFileDialog *dialog) { test::confirmFileName(dialog, path); });
    QVERIFY(dialog && dialog == form->dlgSave1);
    QCOMPARE(test::readFileBytes(path),
             (expectedEntries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

void TestFaces::standInsFollowTheSampleStyle_data()
{
    QTest::addColumn<bool>("italic");
    QTest::newRow("upright") << false;
    QTest::newRow("italic") << true;
}

void TestFaces::standInsFollowTheSampleStyle()
{
    QFETCH(bool, italic);
    const QString entry = staticFamily + QStringLiteral(" Light");
    showFamily(entry);
    QFont font(drawingFamilyFor(entry));
    font.setItalic(italic);
    QTextLayout layout(QStringLiteral("A") + QChar(0x2605), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    bool found = false;
    for (const QGlyphRun &run : runs) {
        if (run.rawFont().familyName() != starsFamily)
            continue;
        found = true;
        // Its own italic face, not its upright one slanted.
        QCOMPARE(run.rawFont().styleName(), italic ? QStringLiteral("Italic") : QStringLiteral("Regular"));
    }
    QVERIFY(found);
}

void TestFaces::rulesTestingTheFileSeeTheInstalledFile_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("aliased");

    // Shown, it is drawn from snapshots; kept, from copies in the kept
    // folder. The rows that keep it come last: it stays kept.
    for (const bool kept : {false, true}) {
        const QString how = kept ? QStringLiteral("kept ") : QStringLiteral("shown ");
        QTest::newRow(qPrintable(how + QStringLiteral("Regular"))) << aliasedFamily << kept << false << false << true;
        QTest::newRow(qPrintable(how + QStringLiteral("Bold"))) << aliasedFamily << kept << true << false << true;
        QTest::newRow(qPrintable(how + QStringLiteral("Italic"))) << aliasedFamily << kept << false << true << true;
        QTest::newRow(qPrintable(how + QStringLiteral("Bold Italic"))) << aliasedFamily << kept << true << true << true;
    }
    // A font the rule does not name, to show the samples tell the two apart.
    QTest::newRow("other family") << staticFamily << true << false << true << false;
}

void TestFaces::rulesTestingTheFileSeeTheInstalledFile()
{
    QFETCH(QString, entry);
    QFETCH(bool, kept);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, aliased);

    if (kept)
        keepFamiliesDrawable({entry});
    QCOMPARE(drawnAliased(entry, bold, italic), aliased);
}

void TestFaces::genericNamesDrawWhatTheirAliasesPrefer_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("family");

    // A plain Qt program never draws a family named as one of its generic
    // ones: it draws what fontconfig sorts first for the name, here the
    // family the user's alias prefers, in the style asked for.
    QTest::newRow("monospace shown") << QStringLiteral("monospace") << false << monoAlias;
    QTest::newRow("serif shown") << QStringLiteral("serif") << false << serifAlias;
    // As a family of the layout; it stays kept.
    QTest::newRow("monospace kept") << QStringLiteral("monospace") << true << monoAlias;
}

void TestFaces::genericNamesDrawWhatTheirAliasesPrefer()
{
    QFETCH(QString, entry);
    QFETCH(bool, kept);
    QFETCH(QString, family);

    if (kept) {
        keepFamiliesDrawable({entry});
        showFamily(staticFamily);
    } else {
        showFamily(entry);
    }
    for (const QString &style : fourStyles) {
        QFont font(drawingFamilyFor(entry));
        font.setBold(style.contains(QLatin1String("Bold")));
        font.setItalic(style.contains(QLatin1String("Italic")));
        QTextLayout layout(sample, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList drawn;
        for (const QGlyphRun &run : layout.glyphRuns())
            drawn.append(run.rawFont().familyName() + u'/' + run.rawFont().styleName());
        QCOMPARE(drawn, QStringList{family + u'/' + style});
    }
}

ORVANE_TEST_MAIN(TestFaces, "Arial")
#include "tst_faces.moc"

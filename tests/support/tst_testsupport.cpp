// SPDX-License-Identifier: MIT
#include "testsupport.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>

#include <fontconfig/fontconfig.h>

using namespace orvane::test;

namespace {

// Checks that the font setup offers just the chosen families, with the expected widths and styles,
// and that the modal watchers act on dialogs. fontconfigFamilies() asks fontconfig directly while
// advanceOf() measures text through Qt, so the same fonts are seen from both sides. Qt Test runs
// the slots in declared order, and the last one adds a family to the font directory, so it has to
// stay behind the first, which expects only the chosen ones.
QSet<QString> fontconfigFamilies()
{
    QSet<QString> families;
    // The empty pattern puts no condition on the fonts, and the object set limits what comes back
    // to the family name. A null config means fontconfig's current one, so a reload shows in the
    // next call.
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *fonts = FcFontList(nullptr, pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        // The string belongs to the font set, so it is copied into a QString before the set is
        // destroyed. Index 0 takes only the first of a font's family names.
        FcChar8 *family = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
            families.insert(QString::fromUtf8(reinterpret_cast<const char *>(family)));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return families;
}

const QSet<QString> chosenFamilies{QStringLiteral("Arial"), QStringLiteral("Trebuchet MS"),
                                   QStringLiteral("Zürich Grotesk"), QStringLiteral("@Vertical Fixture")};

int advanceOf(const QString &family, bool bold = false, bool italic = false)
{
    QFont font(family);
    // Widths come back in whole pixels; a large size keeps that rounding small beside the 0.02
    // allowed for a ratio.
    font.setPixelSize(100);
    font.setBold(bold);
    font.setItalic(italic);
    return QFontMetrics(font).horizontalAdvance(QStringLiteral("Font Browser"));
}

} // namespace

class TstTestSupport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyTheChosenFixtureFamiliesAreVisible();
    void eachFamilyDrawsWithItsOwnWidth_data();
    void eachFamilyDrawsWithItsOwnWidth();
    void stylesOfOneFamilyAreDistinct();
    void environmentIsFixed();
    void whenModalActsOnTheDialog();
    void whenModalOtherThanReachesTheNestedBox();
    void whenModalGivesUpWithoutADialog();
    void aFontCopiedInAppearsAfterReload();
};

void TstTestSupport::onlyTheChosenFixtureFamiliesAreVisible()
{
    QCOMPARE(fontconfigFamilies(), chosenFamilies);
    // Qt adds its generic names on top of whatever fontconfig lists.
    const QSet<QString> generic{QStringLiteral("Monospace"), QStringLiteral("Sans Serif"), QStringLiteral("Serif")};
    const QStringList qtFamilies = QFontDatabase::families();
    QSet<QString> real(qtFamilies.cbegin(), qtFamilies.cend());
    real.subtract(generic);
    QCOMPARE(real, chosenFamilies);
}

void TstTestSupport::eachFamilyDrawsWithItsOwnWidth_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("scale");
    QTest::newRow("ascii, two words") << QStringLiteral("Trebuchet MS") << 1.1;
    QTest::newRow("non-ascii") << QStringLiteral("Zürich Grotesk") << 0.8;
    QTest::newRow("at-sign") << QStringLiteral("@Vertical Fixture") << 1.7;
}

void TstTestSupport::eachFamilyDrawsWithItsOwnWidth()
{
    QFETCH(QString, family);
    QFETCH(double, scale);
    // QFontInfo names the font really matched, so a substitute is caught here before its width is
    // measured.
    QCOMPARE(QFontInfo(QFont(family)).family(), family);
    // One side is cast first, as dividing two ints would cut 1.7 down to 1.
    const double ratio = double(advanceOf(family)) / advanceOf(QStringLiteral("Arial"));
    QVERIFY2(qAbs(ratio - scale) < 0.02, qPrintable(QString::number(ratio)));
}

void TstTestSupport::stylesOfOneFamilyAreDistinct()
{
    const QString arial = QStringLiteral("Arial");
    QFont bold(arial);
    bold.setBold(true);
    QCOMPARE(QFontInfo(bold).styleName(), QStringLiteral("Bold"));
    QFont italic(arial);
    italic.setItalic(true);
    QCOMPARE(QFontInfo(italic).styleName(), QStringLiteral("Italic"));

    const double boldRatio = double(advanceOf(arial, true)) / advanceOf(arial);
    QVERIFY2(qAbs(boldRatio - 1.1) < 0.02, qPrintable(QString::number(boldRatio)));
    // Italic is as wide as regular, so only the style name above tells the two apart.
    QCOMPARE(advanceOf(arial, false, true), advanceOf(arial));
}

void TstTestSupport::environmentIsFixed()
{
    QCOMPARE(QLocale::system().name(), QStringLiteral("en_US"));
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QStringLiteral("offscreen"))
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QVERIFY(QStandardPaths::isTestModeEnabled());
}

void TstTestSupport::whenModalActsOnTheDialog()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), QStringLiteral("Go?"),
                    QMessageBox::Yes | QMessageBox::No);
    QWidget *seen = nullptr;
    // The watch is set before exec(), which blocks until the click ends it. The QVERIFY inside
    // returns from the lambda, not from the test.
    const ModalWatch watch = whenModal([&seen](QWidget *modal) {
        seen = modal;
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        box->button(QMessageBox::No)->click();
    });
    QCOMPARE(box.exec(), int(QMessageBox::No));
    QVERIFY(watch.fired());
    QCOMPARE(seen, &box);
}

void TstTestSupport::whenModalOtherThanReachesTheNestedBox()
{
    // The shape of a save dialog asking whether to overwrite: the outer dialog
    // opens a question box from inside its own modal loop.
    QDialog outer;
    QStringList steps;
    // Declared outside the lambda that assigns it, so its result can still be read once
    // outer.exec() has returned.
    ModalWatch inner;
    const ModalWatch first = whenModal([&](QWidget *modal) {
        steps << QStringLiteral("outer");
        // Set before question() blocks. The outer dialog is still open then, so it is passed in as
        // the one to leave out.
        inner = whenModalOtherThan(modal, [&steps](QWidget *box) {
            steps << QStringLiteral("box");
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
        });
        const auto answer = QMessageBox::question(modal, QStringLiteral("Replace"), QStringLiteral("Replace it?"));
        steps << (answer == QMessageBox::Yes ? QStringLiteral("yes") : QStringLiteral("no"));
        static_cast<QDialog *>(modal)->accept();
    });
    QCOMPARE(outer.exec(), int(QDialog::Accepted));
    QVERIFY(first.fired());
    QVERIFY(inner.fired());
    QCOMPARE(steps, QStringList({QStringLiteral("outer"), QStringLiteral("box"), QStringLiteral("yes")}));
}

void TstTestSupport::whenModalGivesUpWithoutADialog()
{
    // Has to come before the warning, and fails the test if none arrives; its 50 is the limit
    // passed to whenModal() below.
    QTest::ignoreMessage(QtWarningMsg, "no modal widget appeared within 50 ms");
    const ModalWatch watch = whenModal([](QWidget *) {}, 50);
    QTRY_VERIFY(watch.timedOut());
    QVERIFY(!watch.fired());
}

void TstTestSupport::aFontCopiedInAppearsAfterReload()
{
    const QString family = QStringLiteral("Late Arrival");
    // Without this check, a family present from the start would look like the work of the reload.
    QVERIFY(!fontconfigFamilies().contains(family));
    QVERIFY(makeFixtureFont(fixtureFontDir() + QStringLiteral("/late.ttf"), family, QStringLiteral("Bold"), 2.0));
    reloadFontConfig();
    QVERIFY(fontconfigFamilies().contains(family));
    QCOMPARE(fixturePoolFiles(QStringLiteral("Arial")).size(), 3);
}

ORVANE_TEST_MAIN(TstTestSupport, "Arial", "Trebuchet MS", "Zürich Grotesk", "@Vertical Fixture")

#include "tst_testsupport.moc"

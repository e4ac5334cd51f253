// SPDX-License-Identifier: MIT
#include "AutoLabel.h"
#include "FontCatalogue.h"
#include "FontChangeWatcher.h"
#include "FontResolver.h"
#include "Unit1.h"
#include "testsupport.h"

#include <QFile>
#include <QFontInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvane;

namespace {} // namespace

// A font installed while the program runs, end to end: the folder watch,
// fontconfig, the catalogue, Qt's own font list and the window's Refresh.
class TestFontChange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void installedFontAppearsAfterRefresh();

private:
    QTemporaryDir workshop;
    std::unique_ptr<FontChangeWatcher> watcher;
    std::unique_ptr<TForm1> form;
};

void TestFontChange::initTestCase()
{
    QVERIFY(workshop.isValid());
    resolveApplicationFont();
    watcher = std::make_unique<FontChangeWatcher>();
    form = std::make_unique<TForm1>();
    Form1 = form.get();
}

void TestFontChange::cleanupTestCase()
{
    form.reset();
    watcher.reset();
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

    QSignalSpy announced(watcher.get(), &FontChangeWatcher::fontsChanged);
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

ORVANE_TEST_MAIN(TestFontChange, "Arial", "Trebuchet MS", "Delta Sans")
#include "tst_fontchange.moc"

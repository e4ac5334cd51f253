// SPDX-License-Identifier: MIT
// A font cut short while the window shows it, wherever its file is: reached
// through a link from a font folder to a file elsewhere, or in a folder among
// many hundreds of others. Qt draws such a font from a copy taken while it
// was whole, so stepping through its characters draws every one of them, and
// no page of a mapped font has to be made up; once the file is whole again,
// they still draw.
#include "Application.h"
#include "FontResolver.h"
#include "MappedFontGuard.h"
#include "ProcessEnd.h"
#include "steadyform.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;

namespace {

QString outsideDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvane-outside-XXXXXX"));
    return dir.path();
}

// The file that holds the family, as the kernel names it.
QString realFileOf(const QString &family)
{
    if (family == QLatin1String("Echo Serif"))
        return outsideDir() + QStringLiteral("/Echo-Serif-Regular.ttf");
    return outsideDir()
           + QStringLiteral("/a-font-folder-elsewhere-with-a-name-too-long-for-what-is-left-of-a-full-list/"
                            "Foxtrot-Mono-Regular.ttf");
}

bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 100)
                return true;
        }
    }
    return false;
}

} // namespace

class TestCutShortFonts : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // One font outside every font folder, linked from the fixture folder.
        const QString outside = realFileOf(QStringLiteral("Echo Serif"));
        if (!QFile::copy(test::fixturePoolFiles(QStringLiteral("Echo Serif")).value(0), outside)
            || !QFile::link(outside, test::fixtureFontDir() + QStringLiteral("/Echo-Serif-Regular.ttf")))
            qFatal("cannot link the outside font");
        // One in a folder elsewhere, linked as the last of 1,500 font folders
        // with long names: more than 64 KiB of folder names before it.
        const QString name = QStringLiteral("a-font-folder-with-a-name-long-enough-to-fill-a-list-quickly-%1");
        for (int i = 0; i < 1500; ++i) {
            if (!QDir().mkpath(test::fixtureFontDir() + QLatin1Char('/') + name.arg(i, 4, 10, QLatin1Char('0'))))
                qFatal("cannot make the font folders");
        }
        const QString deep = realFileOf(QStringLiteral("Foxtrot Mono"));
        if (!QDir().mkpath(QFileInfo(deep).path())
            || !QFile::copy(test::fixturePoolFiles(QStringLiteral("Foxtrot Mono")).value(0), deep)
            || !QFile::link(QFileInfo(deep).path(), test::fixtureFontDir() + QStringLiteral("/zz-linked")))
            qFatal("cannot link the folder elsewhere");
        test::cacheFixtureFonts();
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cutShortWhileShownStaysDrawn_data();
    void cutShortWhileShownStaysDrawn();
};

void TestCutShortFonts::initTestCase()
{
    setProcessEndHook([](int) {});
    resolveApplicationFont();
}

void TestCutShortFonts::cleanupTestCase()
{
    setProcessEndHook({});
}

void TestCutShortFonts::cutShortWhileShownStaysDrawn_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("linked from outside the font folders") << QStringLiteral("Echo Serif");
    QTest::newRow("in a linked folder after 1,500 long-named ones") << QStringLiteral("Foxtrot Mono");
}

void TestCutShortFonts::cutShortWhileShownStaysDrawn()
{
    QFETCH(QString, family);
    const QString file = realFileOf(family);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    in.close();
    QVERIFY(whole.size() > 2 * 4096);
    const auto writeWhole = [&] {
        QFile out(file);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(whole) == whole.size();
    };
    auto restore = qScopeGuard([&] { writeWhole(); });

    auto form = test::makeSteadyForm();
    form->edt4->setText(family);
    form->btn6Click();
    QCOMPARE(form->lbl11->font().family(), family);
    QVERIFY(form->lst2->count() > 10);
    form->lst2->setCurrentRow(0);
    QVERIFY(hasInk(form->lbl11->grab().toImage()));
    // Shown: the characters in sight in the list are drawn in the face, and
    // Qt knows their glyphs from then on.
    form->lst2->grab();
    QList<bool> inSight;
    for (int row = 0; row < form->lst2->count(); ++row)
        inSight.append(form->lst2->visualItemRect(form->lst2->item(row)).intersects(form->lst2->viewport()->rect()));
    QVERIFY(inSight.count(true) > 10);

    // Cut short, as cp does before it writes, while the face is open; every
    // other character is loaded now, from the copy.
    const int replacedBefore = mappedFontPagesReplaced();
    QVERIFY(QFile::resize(file, 0));
    for (int row = 1; row < form->lst2->count(); ++row) {
        form->lst2->setCurrentRow(row);
        if (row % 10 == 0)
            QTest::qWait(50);
        QVERIFY2(hasInk(form->lbl11->grab().toImage()), qPrintable(form->lst2->item(row)->text()));
    }
    QCOMPARE(mappedFontPagesReplaced(), replacedBefore);

    // Whole again: drawn again from a copy of the file as it is now.
    QVERIFY(writeWhole());
    QTest::qWait(500);
    for (int row = 0; row < form->lst2->count(); ++row) {
        if (!inSight.at(row))
            continue;
        form->lst2->setCurrentRow(row);
        QVERIFY2(hasInk(form->lbl11->grab().toImage()), qPrintable(form->lst2->item(row)->text()));
    }
    QCOMPARE(mappedFontPagesReplaced(), replacedBefore);
    QCOMPARE(form->lbl11->font().family(), family);
}

ORVANE_TEST_MAIN_BODY(orvane::Application, TestCutShortFonts, "Arial", "Trebuchet MS", "Delta Sans")

#include "tst_cutshortfonts.moc"

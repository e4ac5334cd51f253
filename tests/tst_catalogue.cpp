// SPDX-License-Identifier: MIT
#include "FontCatalogue.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTest>

using namespace orvane;

// Checks the family list along two paths: as a function of a reported list and a collator, and as
// an object that asks its source late and keeps the answer. One table of reported and expected
// lists drives both paths, each row under a default locale of its own. The remaining tests use
// small lambdas as the source, so the fonts of the machine play no part. The default locale is
// shared by the whole process: it is set once at the start, and each row puts it back.
class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void build_data();
    void build();
    void countIncludesDefaultAndStaysInBounds();
    void sourceIsAskedOnceUntilInvalidated();
};

// The catalogue collates by the default locale: the same one wherever the tests run.
void TestCatalogue::initTestCase()
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

void TestCatalogue::build_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QStringList>("expected");

    const QString en = QStringLiteral("en_US");
    QTest::newRow("nothing installed") << en << QStringList{} << QStringList{"Default"};
    // Neighbours in the report are compared without regard to case and the first spelling stays:
    // "arial" and "ARIAL" go because they follow "Arial".
    QTest::newRow("one family per character set, any case")
        << en << QStringList{"Arial", "arial", "ARIAL", "Bitstream", "bitstream"}
        << QStringList{"Arial", "Bitstream", "Default"};
    // "Bitstream" stands between the two spellings, so neither is dropped, although sorting then
    // makes them neighbours. Duplicates are therefore judged in the order reported, before
    // sorting.
    QTest::newRow("equal names apart are both kept")
        << en << QStringList{"Arial", "Bitstream", "arial"} << QStringList{"Arial", "arial", "Bitstream", "Default"};
    QTest::newRow("Default is sorted in")
        << en << QStringList{"Zeta", "Alpha", "Mu"} << QStringList{"Alpha", "Default", "Mu", "Zeta"};
    QTest::newRow("sorted without regard to case") << en << QStringList{"delta", "Charlie", "bravo", "Echo"}
                                                   << QStringList{"bravo", "Charlie", "Default", "delta", "Echo"};
    // The first report is compared with the "Default" already in the list.
    QTest::newRow("a reported default right after Default")
        << en << QStringList{"default", "Echo"} << QStringList{"Default", "Echo"};
    // "default" is compared with "Echo" here, not with the built-in entry, so it stays.
    QTest::newRow("a reported default later is kept")
        << en << QStringList{"Echo", "default"} << QStringList{"Default", "default", "Echo"};
    QTest::newRow("vertical faces are not filtered")
        << en << QStringList{"@Vertical", "Vertical"} << QStringList{"@Vertical", "Default", "Vertical"};
    // The two names collate as equal, so only a stable sort is sure to leave "Apple" ahead of
    // "apple".
    QTest::newRow("names equal but for case keep their order")
        << en << QStringList{"Apple", "Banana", "apple"} << QStringList{"Apple", "apple", "Banana", "Default"};
    // É is U+00C9, above every ASCII letter: by code point "Élan" would land after "Zulu".
    QTest::newRow("accents sort by collation, not code point")
        << en << QStringList{"Zulu", QString::fromUtf8("Élan"), "Fox"}
        << QStringList{"Default", QString::fromUtf8("Élan"), "Fox", "Zulu"};

    // Where no locale is configured, lower-case initials must not land after "Z".
    for (const char *c : {"C.UTF-8", "C", "POSIX"}) {
        const QString locale = QString::fromLatin1(c);
        // By code point the capitals would come first: Charlie, Default, Echo, alpha, bravo,
        // delta, zulu.
        QTest::addRow("%s: sorted without regard to case", c)
            << locale << QStringList{"zulu", "delta", "Charlie", "bravo", "Echo", "alpha"}
            << QStringList{"alpha", "bravo", "Charlie", "Default", "delta", "Echo", "zulu"};
        QTest::addRow("%s: one family per character set, any case", c)
            << locale << QStringList{"Arial", "arial", "ARIAL", "default", "Echo"}
            << QStringList{"Arial", "Default", "default", "Echo"};
        QTest::addRow("%s: accents sort by collation, not code point", c)
            << locale << QStringList{"Zulu", QString::fromUtf8("élan"), "Fox"}
            << QStringList{"Default", QString::fromUtf8("élan"), "Fox", "Zulu"};
    }
    // Swedish puts Å, Ä and Ö after Z; English files them under A and O.
    const QStringList nordic = {QString::fromUtf8("öresund"), "Zulu", "oslo", QString::fromUtf8("Ärla"), "Alpha"};
    QTest::newRow("sv_SE: its own alphabet, without regard to case")
        << QStringLiteral("sv_SE") << nordic
        << QStringList{"Alpha", "Default", "oslo", "Zulu", QString::fromUtf8("Ärla"), QString::fromUtf8("öresund")};
    // Here ö counts as o, so "öresund" precedes "oslo" because r comes before s.
    QTest::newRow("en_US: the same names")
        << en << nordic
        << QStringList{"Alpha", QString::fromUtf8("Ärla"), "Default", QString::fromUtf8("öresund"), "oslo", "Zulu"};
}

void TestCatalogue::build()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, reported);
    QFETCH(QStringList, expected);
    // A default-constructed QLocale is the current default, so it has to be taken before the next
    // line replaces it.
    const QLocale previous;
    QLocale::setDefault(QLocale(locale));
    // A failed QCOMPARE returns from the function at once; the guard still restores the locale for
    // the next row.
    const auto restore = qScopeGuard([previous] { QLocale::setDefault(previous); });

    // defaultCollator() is given no locale, so the row's locale must already be the default when
    // it is called.
    QCOMPARE(FontCatalogue::build(reported, FontCatalogue::defaultCollator()), expected);

    FontCatalogue catalogue([reported] { return reported; });
    QCOMPARE(catalogue.names(), expected);
}

void TestCatalogue::countIncludesDefaultAndStaysInBounds()
{
    FontCatalogue catalogue([] { return QStringList{"Echo", "Alpha"}; });
    QCOMPARE(catalogue.count(), 3);
    QCOMPARE(catalogue.at(0), QStringLiteral("Alpha"));
    QCOMPARE(catalogue.at(1), QStringLiteral("Default"));
    QCOMPARE(catalogue.at(2), QStringLiteral("Echo"));
    // -1 and 3, one step outside the valid 0 to 2 on either side, give an empty string.
    QVERIFY(catalogue.at(-1).isEmpty());
    QVERIFY(catalogue.at(3).isEmpty());
}

void TestCatalogue::sourceIsAskedOnceUntilInvalidated()
{
    int calls = 0;
    QStringList installed{"Echo"};
    // Captured by reference, so the test can count the calls and change what is installed later
    // on.
    FontCatalogue catalogue([&] {
        ++calls;
        return installed;
    });
    QVERIFY(!catalogue.isBuilt());
    QCOMPARE(calls, 0);

    // The first count() builds the list; at() and names() reuse it, so one call is counted below.
    QCOMPARE(catalogue.count(), 2);
    QCOMPARE(catalogue.at(0), QStringLiteral("Default"));
    catalogue.names();
    QVERIFY(catalogue.isBuilt());
    QCOMPARE(calls, 1);

    // Installed, but not announced: the cached list stands.
    installed.append("Alpha");
    QCOMPARE(catalogue.count(), 2);
    QCOMPARE(calls, 1);

    // Only drops the cached list. The source is asked again by the next names(), which is why the
    // count of calls is still 1 in between.
    catalogue.invalidate();
    QVERIFY(!catalogue.isBuilt());
    QCOMPARE(calls, 1);
    QCOMPARE(catalogue.names(), (QStringList{"Alpha", "Default", "Echo"}));
    QCOMPARE(catalogue.count(), 3);
    QCOMPARE(calls, 2);
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"

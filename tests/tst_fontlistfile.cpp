#include "FontListFile.h"

#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFontListFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lineBreaksInNamesBecomeSpaces_data();
    void lineBreaksInNamesBecomeSpaces();
    void savingOverALinkWritesItsTarget();
};

void TestFontListFile::lineBreaksInNamesBecomeSpaces_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QStringList{"Arial", "Default"} << QByteArray("Arial\r\nDefault\r\n");
    QTest::newRow("LF") << QStringList{"Two\nLines"} << QByteArray("Two Lines\r\n");
    QTest::newRow("CR") << QStringList{"Two\rLines"} << QByteArray("Two Lines\r\n");
    QTest::newRow("CR LF is one break") << QStringList{"Two\r\nLines"} << QByteArray("Two Lines\r\n");
    QTest::newRow("tab kept") << QStringList{"Tab\tName"} << QByteArray("Tab\tName\r\n");
    QTest::newRow("UTF-8") << QStringList{QStringLiteral("Zürich")} << QByteArray("Z\xc3\xbcrich\r\n");
    QTest::newRow("empty list") << QStringList{} << QByteArray();
}

void TestFontListFile::lineBreaksInNamesBecomeSpaces()
{
    QFETCH(QStringList, names);
    QFETCH(QByteArray, bytes);
    QCOMPARE(orvane::fontListBytes(names), bytes);
}

void TestFontListFile::savingOverALinkWritesItsTarget()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();
    QVERIFY(QFile::link(target, link));

    orvane::writeFontList(link, {QStringLiteral("Arial"), QStringLiteral("Default")});

    QVERIFY(QFileInfo(link).isSymLink());
    QFile written(target);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("Arial\r\nDefault\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

ORVANE_TEST_GUILESS_MAIN(TestFontListFile)
#include "tst_fontlistfile.moc"

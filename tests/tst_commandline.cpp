// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <QRegularExpression>
#include <QTest>

using namespace orvane;

// Feeds argument lists to readCommandLine() and checks the answer: its kind, its text and the
// files it keeps. Everything works on string lists with the program's name put in front, so no
// application object is needed. Tables pair arguments with the expected kind, or with a word the
// error must contain. The help text is also read back: options it lists are passed in again, so
// that the help and the parser cannot drift apart.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data();
    void answers();
    void helpNamesTheProgramAndItsOptions();
    void filesAreKeptAsGiven();
    void helpAllListsQtsOptions();
    void errorIsOneLine_data();
    void errorIsOneLine();
};

// Gives the enum the metatype that test table columns are stored by. The macro belongs outside
// every namespace and ahead of the first column of this type.
Q_DECLARE_METATYPE(CommandLineAnswer::Kind)

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLineAnswer::Kind>("kind");

    const auto run = CommandLineAnswer::Run;
    QTest::newRow("nothing") << QStringList{} << run;
    QTest::newRow("--help") << QStringList{"--help"} << CommandLineAnswer::Help;
    QTest::newRow("-h") << QStringList{"-h"} << CommandLineAnswer::Help;
    QTest::newRow("--help-all") << QStringList{"--help-all"} << CommandLineAnswer::Help;
    QTest::newRow("--version") << QStringList{"--version"} << CommandLineAnswer::Version;
    QTest::newRow("-v") << QStringList{"-v"} << CommandLineAnswer::Version;
    // "offscreen" has to be taken as the value of -platform, and the request for help still
    // decides the answer.
    QTest::newRow("help wins over Qt's options")
        << QStringList{"-platform", "offscreen", "--help"} << CommandLineAnswer::Help;
    // Qt reads these itself once the application object exists.
    QTest::newRow("-platform NAME") << QStringList{"-platform", "offscreen"} << run;
    QTest::newRow("--platform=NAME") << QStringList{"--platform=xcb"} << run;
    // One dash has to start a long name here: read as a cluster of short options, -style would be
    // -s -t -y -l -e.
    QTest::newRow("-style NAME") << QStringList{"-style", "Fusion"} << run;
    QTest::newRow("-style=NAME") << QStringList{"-style=Fusion"} << run;
    QTest::newRow("-display and -name") << QStringList{"-display", ":1", "-name", "x"} << run;
    QTest::newRow("-reverse") << QStringList{"-reverse"} << run;
    QTest::newRow("-qwindowgeometry") << QStringList{"-qwindowgeometry", "100x100+0+0"} << run;
    QTest::newRow("an argument that is no option") << QStringList{"file.txt"} << run;
    QTest::newRow("unknown long option") << QStringList{"--frobnicate"} << CommandLineAnswer::Error;
    QTest::newRow("unknown short option") << QStringList{"-x"} << CommandLineAnswer::Error;
    // One unknown option is enough for an error, even after a valid pair.
    QTest::newRow("unknown among known ones") << QStringList{"-platform", "xcb", "--nope"} << CommandLineAnswer::Error;
    // --version alone answers with the version; a value attached to it turns the whole line into
    // an error.
    QTest::newRow("a value where none is taken") << QStringList{"--version=2"} << CommandLineAnswer::Error;
    QTest::newRow("missing value") << QStringList{"-platform"} << CommandLineAnswer::Error;
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLineAnswer::Kind, kind);
    // The first entry stands for argv[0] and is not read as a file. The version text below still
    // begins with the bare name, without /usr/bin/.
    arguments.prepend(QStringLiteral("/usr/bin/orvane-font-browser"));

    const CommandLineAnswer answer = readCommandLine(arguments);
    QCOMPARE(answer.kind, kind);
    // Compares two conditions, so it checks both directions: Run has no text, and every other kind
    // has some.
    QCOMPARE(answer.text.isEmpty(), kind == CommandLineAnswer::Run);
    if (kind == CommandLineAnswer::Version)
        QCOMPARE(answer.text, QStringLiteral("orvane-font-browser " ORVANE_VERSION "\n"));
}

void TestCommandLine::filesAreKeptAsGiven()
{
    // "xcb" belongs to -platform and must not turn up among the files. The three paths keep their
    // order, the space and the "../".
    const CommandLineAnswer answer =
        readCommandLine({QStringLiteral("orvane-font-browser"), QStringLiteral("-platform"), QStringLiteral("xcb"),
                         QStringLiteral("a font.ttf"), QStringLiteral("../b.otf"), QStringLiteral("/c.ttc")});
    QCOMPARE(answer.kind, CommandLineAnswer::Run);
    QCOMPARE(answer.files, (QStringList{"a font.ttf", "../b.otf", "/c.ttc"}));
}

void TestCommandLine::helpNamesTheProgramAndItsOptions()
{
    // Called as ./anything, yet the usage line must show the fixed name, so argv[0] is not echoed.
    const QString text = readCommandLine({QStringLiteral("./anything"), QStringLiteral("--help")}).text;
    QVERIFY2(text.startsWith(QStringLiteral("Usage: orvane-font-browser [options] [FILE...]\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("--help")));
    QVERIFY(text.contains(QStringLiteral("--version")));
    // This would also match inside "--platform"; together with the next check it proves that the
    // text names the option with a single dash.
    QVERIFY(text.contains(QStringLiteral("-platform")));
    // Qt's options stay out of the option list itself.
    QVERIFY(!text.contains(QStringLiteral("--platform")));
    QVERIFY(text.endsWith(QLatin1Char('\n')));
}

void TestCommandLine::helpAllListsQtsOptions()
{
    const QString help = readCommandLine({QStringLiteral("./anything"), QStringLiteral("--help")}).text;
    QVERIFY2(help.contains(QStringLiteral("--help-all")), qPrintable(help));
    const QString all = readCommandLine({QStringLiteral("./anything"), QStringLiteral("--help-all")}).text;
    QVERIFY2(all.startsWith(QStringLiteral("Usage: orvane-font-browser [options] [FILE...]\n")), qPrintable(all));
    for (const char *option : {"--help", "--version", "--platform <name>", "--style <name>", "--display <display>",
                               "--qwindowgeometry <geometry>", "--reverse", "--nograb"})
        QVERIFY2(all.contains(QLatin1String(option)), option);
    // Every option listed is one the program takes.
    const QStringList listed = all.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^  --")));
    // Keeps the loop below from passing idly: if the layout of the help changed, the filter could
    // match nothing and no option would be tried.
    QVERIFY(listed.size() > 20);
    for (const QString &line : listed) {
        // The first word of the trimmed line: "  --platform <name>" gives "--platform".
        const QString name = line.trimmed().section(QLatin1Char(' '), 0, 0);
        // These answer with a text of their own and never with Run.
        if (name.startsWith(QLatin1String("--help")) || name == QLatin1String("--version"))
            continue;
        QStringList arguments{QStringLiteral("./anything"), name};
        // A "<" marks an option that takes a value; without the "x" the parser would report a
        // missing value.
        if (line.contains(QLatin1Char('<')))
            arguments.append(QStringLiteral("x"));
        QCOMPARE(readCommandLine(arguments).kind, CommandLineAnswer::Run);
    }
}

void TestCommandLine::errorIsOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("names");

    QTest::newRow("one unknown") << QStringList{"--frobnicate"} << "frobnicate";
    // Looks for the last name, so a message that stopped at the first unknown option would fail.
    QTest::newRow("two unknown") << QStringList{"--a1", "--b2"} << "b2";
    QTest::newRow("missing value") << QStringList{"-style"} << "style";
}

void TestCommandLine::errorIsOneLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, names);
    arguments.prepend(QStringLiteral("orvane-font-browser"));

    const QString text = readCommandLine(arguments).text;
    QVERIFY2(text.startsWith(QStringLiteral("orvane-font-browser: ")), qPrintable(text));
    // No line break even at the end, unlike the help and version texts.
    QVERIFY2(!text.contains(QLatin1Char('\n')), qPrintable(text));
    QVERIFY2(text.contains(names), qPrintable(text));
}

// Runs without any application object, so the parser must not need one.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

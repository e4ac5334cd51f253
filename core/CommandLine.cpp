// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QFile>

#include <cstdio>

namespace orvane {

namespace {

const char programName[] = "orvane-font-browser";

// The options QGuiApplication, QApplication and the xcb platform take out of
// the command line themselves, after we have looked at it.
const char *const qtOptionsWithValue[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "geometry",
    "qwindowtitle",
    "title",
    "qwindowicon",
    "icon",
    "session",
    "style",
    "stylesheet",
    "display",
    "name",
    "visual",
};
const char *const qtFlags[] = {"reverse", "testability", "widgetcount", "nograb", "dograb", "sync"};

void addQtOptions(QCommandLineParser &parser)
{
    for (const char *name : qtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : qtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

QString helpText(const QCommandLineParser &parser)
{
    // The parser's own first line names the executable through the application
    // object, which does not exist yet.
    QString text = parser.helpText();
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    text.replace(0, firstLineEnd, QStringLiteral("Usage: %1 [options] [FILE...]").arg(QLatin1String(programName)));
    return text
           + QStringLiteral("\nQt's own options are accepted as well, among them -platform NAME,\n"
                            "-style NAME and -display DISPLAY (X11). See the manual page.\n");
}

} // namespace

CommandLineAnswer readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Qt's options are single-dash words (-platform xcb), as in every Qt program.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Browse the installed font families and their characters."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    addQtOptions(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Font files to open for this run: their families join the list, "
                                                "the first is selected. Nothing is installed."),
                                 QStringLiteral("[FILE...]"));

    CommandLineAnswer answer;
    if (!parser.parse(arguments)) {
        answer.kind = CommandLineAnswer::Error;
        answer.text = QStringLiteral("%1: %2 Try --help.").arg(QLatin1String(programName), parser.errorText());
        answer.text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        answer.kind = CommandLineAnswer::Help;
        answer.text = helpText(parser);
    } else if (parser.isSet(version)) {
        answer.kind = CommandLineAnswer::Version;
        answer.text = QStringLiteral("%1 %2\n").arg(QLatin1String(programName), QStringLiteral(ORVANE_VERSION));
    } else {
        answer.files = parser.positionalArguments();
    }
    return answer;
}

int answerCommandLine(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const CommandLineAnswer answer = readCommandLine(arguments);
    switch (answer.kind) {
    case CommandLineAnswer::Run:
        return -1;
    case CommandLineAnswer::Help:
    case CommandLineAnswer::Version:
        std::fputs(answer.text.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLineAnswer::Error:
        std::fprintf(stderr, "%s\n", answer.text.toLocal8Bit().constData());
        return 2;
    }
    return -1;
}

} // namespace orvane

// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

// Decides from the raw arguments whether the program starts or only prints an answer and ends.
// answerCommandLine decodes argv and passes it to readCommandLine, which parses without printing
// and returns a kind with either text or files; answerCommandLine then turns that into output and
// an exit status. Qt's options sit in a table and are registered with the parser only so that it
// accepts them; their values are not used here. Nothing is kept between calls.
const char programName[] = "orvane-font-browser";

// The options QGuiApplication, QApplication and the xcb platform take out of
// the command line themselves, after we have looked at it. Listed by
// --help-all, as Qt programs do; there is no application object yet to ask
// Qt for them.
struct QtOption
{
    const char *name;
    const char *valueName; // null: a flag
    const char *description;
};
const QtOption qtOptions[] = {
    {"platform", "name", "The window system: xcb (X11), wayland or offscreen."},
    {"platformpluginpath", "path", "Where to look for window system plugins."},
    {"platformtheme", "name", "The platform theme."},
    {"plugin", "name", "An additional plugin to load."},
    {"qwindowgeometry", "geometry", "The main window's geometry, as WIDTHxHEIGHT+X+Y."},
    {"geometry", "geometry", "The same as -qwindowgeometry."},
    {"qwindowtitle", "title", "The main window's title."},
    {"title", "title", "The same as -qwindowtitle."},
    {"qwindowicon", "file", "The windows' icon."},
    {"icon", "file", "The same as -qwindowicon."},
    {"session", "id", "The session to restore."},
    {"style", "name", "The widget style, for example Fusion."},
    {"stylesheet", "file", "A Qt style sheet for the windows."},
    {"display", "display", "The X display to connect to (X11)."},
    {"name", "name", "The application name the X server is told (X11)."},
    {"visual", "visual", "The X visual to use (X11)."},
    {"reverse", nullptr, "Lay the windows out from right to left."},
    {"testability", nullptr, "Load Qt's testability library."},
    {"widgetcount", nullptr, "At the end, print how many widgets were left."},
    {"nograb", nullptr, "Never grab the mouse or the keyboard (X11)."},
    {"dograb", nullptr, "Grab them even where -nograb is given (X11)."},
    {"sync", nullptr, "Talk to the X server synchronously (X11)."},
};

// Registers each table entry, listed or not: an unregistered option would make parse() fail, so
// -platform xcb would end as an error instead of reaching Qt.
void addQtOptions(QCommandLineParser &parser, bool listed)
{
    for (const QtOption &qt : qtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name), QString::fromLatin1(qt.description));
        // The value name is what makes the parser take the next argument as a value. Without it,
        // the xcb in -platform xcb would count as a FILE to open.
        if (qt.valueName)
            option.setValueName(QString::fromLatin1(qt.valueName));
        // Hidden affects the help text only; the option still parses.
        if (!listed)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// The parser for ARGUMENTS, with Qt's options listed in its help or not.
void setUp(QCommandLineParser &parser, bool qtOptionsListed)
{
    // Qt's options are single-dash words (-platform xcb), as in every Qt program.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Browse the installed font families and their characters."));
    // This one call adds --help-all along with --help; readCommandLine asks for both by name.
    parser.addHelpOption();
    parser.addVersionOption();
    addQtOptions(parser, qtOptionsListed);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Font files to open for this run: their families join the list, "
                                                "the first is selected. Nothing is installed."),
                                 QStringLiteral("[FILE...]"));
}

QString helpText(const QCommandLineParser &parser, bool all)
{
    // The parser's own first line names the executable through the application
    // object, which does not exist yet.
    QString text = parser.helpText();
    const qsizetype firstLineEnd = text.indexOf(QLatin1Char('\n'));
    // Replaces up to the line break but not the break itself, so the rest of the help keeps its
    // layout.
    text.replace(0, firstLineEnd, QStringLiteral("Usage: %1 [options] [FILE...]").arg(QLatin1String(programName)));
    if (all)
        return text;
    return text
           + QStringLiteral("\nQt's own options are accepted as well, among them -platform NAME,\n"
                            "-style NAME and -display DISPLAY (X11): --help-all lists them.\n");
}

} // namespace

CommandLineAnswer readCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    setUp(parser, false);

    CommandLineAnswer answer;
    // parse() only reports, whereas process() would print and exit by itself. Errors are tested
    // first, so --help beside an unknown option gives the error, not the help.
    if (!parser.parse(arguments)) {
        answer.kind = CommandLineAnswer::Error;
        answer.text = QStringLiteral("%1: %2 Try --help.").arg(QLatin1String(programName), parser.errorText());
        // The message can quote an argument that contains a line break; this keeps it to one line.
        answer.text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else if (parser.isSet(QStringLiteral("help-all"))) {
        // The first parser has Qt's options hidden, so a second is set up with them visible. It
        // supplies help text only and never parses.
        QCommandLineParser listing;
        setUp(listing, true);
        answer.kind = CommandLineAnswer::Help;
        answer.text = helpText(listing, true);
    } else if (parser.isSet(QStringLiteral("help"))) {
        answer.kind = CommandLineAnswer::Help;
        answer.text = helpText(parser, false);
    } else if (parser.isSet(QStringLiteral("version"))) {
        answer.kind = CommandLineAnswer::Version;
        answer.text = QStringLiteral("%1 %2\n").arg(QLatin1String(programName), QStringLiteral(ORVANE_VERSION));
    } else {
        // Kind stays Run from its default. For -platform xcb a.ttf the list holds just a.ttf.
        answer.files = parser.positionalArguments();
    }
    return answer;
}

int answerCommandLine(int argc, const char *const *argv)
{
    // The program's name stays in as the first entry, because the parser skips that one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const CommandLineAnswer answer = readCommandLine(arguments);
    switch (answer.kind) {
    case CommandLineAnswer::Run:
        // argv is only read here, so Qt can still find its own options in it.
        return -1;
    case CommandLineAnswer::Help:
    // Output may sit in the stdio buffer after fputs succeeds, so the flush is what brings a write
    // failure to light while the status can still change.
    case CommandLineAnswer::Version:
        // A full disk or a closed pipe is said, not only hinted at by the status.
        if (std::fputs(answer.text.toLocal8Bit().constData(), stdout) < 0 || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "%s: cannot write to standard output: %s\n", programName, std::strerror(errno));
            return 1;
        }
        return 0;
    case CommandLineAnswer::Error:
        std::fprintf(stderr, "%s\n", answer.text.toLocal8Bit().constData());
        return 2;
    }
    // Reached only if kind holds none of the listed values; the program then starts.
    return -1;
}

} // namespace orvane

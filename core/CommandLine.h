// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

namespace orvane {

// What the command line asks for, read before any display is chosen: --help
// and --version must answer where there is no display at all.
struct CommandLineAnswer
{
    enum Kind {
        Run, // start the program; Qt's own options are left for Qt
        Help,
        Version,
        Error, // an unknown option or a missing value
    };
    Kind kind = Run;
    // Help and Version: what goes to stdout. Error: one line for stderr.
    QString text;
    // Run: the font files to open, as given.
    QStringList files;
};

// ARGUMENTS as the program got them, the program's name first. The options Qt
// reads itself (-platform, -style, -display...) are accepted, with one or two
// dashes, and left alone.
CommandLineAnswer readCommandLine(const QStringList &arguments);

// Reads the command line and, for help, version or an error, prints the answer
// and returns the exit status (0, or 2 for an error). -1 means: start the program.
int answerCommandLine(int argc, const char *const *argv);

} // namespace orvane

// SPDX-License-Identifier: MIT
#include "AccessibleWindows.h"
#include "Application.h"
#include "CommandLine.h"
#include "DisplayChoice.h"
#include "FontListFile.h"
#include "FontResolver.h"
#include "OrvaneResources.h"
#include "ProcessEnd.h"
#include "ProgramFonts.h"
#include "QtTranslations.h"
#include "Unit1.h"
#include "Unit2.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    // --help and --version answer without a display, so before one is chosen.
    const int answered = orvane::answerCommandLine(argc, argv);
    if (answered >= 0)
        return answered;
    // Under SOURCE_DATE_EPOCH (a packager's shell, a package build) fontconfig
    // writes caches that no later start takes as up to date, the kept font
    // folder's among them; before any thread could read the environment.
    qunsetenv("SOURCE_DATE_EPOCH");
    // A save to a pipe or past the file size limit must fail, not end the program.
    orvane::ignoreWriteSignals();
    // Qt would abort without a display, and would take Wayland, where no fade
    // shows, over a working Xwayland.
    if (const int refused = orvane::prepareDisplay(argc, argv))
        return refused;
    // Qt's own event dispatcher wakes for a timer at a fraction of the cost of GLib's.
    qputenv("QT_NO_GLIB", "1");
    // Over shared memory Qt asks the X server for a round trip before it paints
    // again where it painted last, which the clock does every second: three
    // more wake-ups a second, for about a millisecond saved on a repaint.
    qputenv("QT_XCB_NO_MITSHM", "1");
    orvane::Application application(argc, argv);
    application.setWindowIcon(orvane::applicationIcon());
    orvane::installQtTranslations();
    orvane::installAccessibleWindows();
    // The fonts the program sees, before anything asks for one; where some
    // font folder's cache is out of date, its rescan starts here.
    const auto fonts = orvane::startProgramFonts();
    orvane::resolveApplicationFont();
    orvane::installSessionEndHandlers(&application);

    Form1 = new TForm1;
    // Font files named on the command line (Qt's own options are gone by now).
    const QStringList files = orvane::readCommandLine(QCoreApplication::arguments()).files;
    for (const QString &problem : Form1->openFontFiles(files))
        std::fprintf(stderr, "orvane-font-browser: %s\n", problem.toLocal8Bit().constData());
    // Started before every font folder was read, the window takes the rest
    // of the fonts when ProgramFonts::changed() says the rescan has read them.
    Form1->show();
    aboutwin1 = new Taboutwin1;

    const int code = application.exec();
    // Logging off or shutting down ends here; the windows are the system's to reclaim.
    orvane::endProcess(code);
    return code;
}

// SPDX-License-Identifier: MIT
// Start-up in process: the application object, the main window built and
// filled, shown, and the first paint done. Prints milliseconds per phase.
#include "Application.h"
#include "FontResolver.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "Unit1.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    orvane::Application application(argc, argv);
    const qint64 app = clock.elapsed();
    const auto fonts = orvane::startProgramFonts();
    orvane::resolveApplicationFont();
    const qint64 resolved = clock.elapsed();
    orvane::screenFonts().names();
    const qint64 catalogue = clock.elapsed();
    TForm1 form;
    const qint64 built = clock.elapsed();
    form.show();
    form.repaint();
    const qint64 shown = clock.elapsed();
    QTimer::singleShot(0, &form, [&] { QCoreApplication::exit(0); });
    application.exec();
    std::printf("families %d\napplication %lld ms\nfont resolution %lld ms\ncatalogue %lld ms\nwindow built %lld ms\n"
                "shown and painted %lld ms\ntotal %lld ms\n",
                orvane::screenFonts().count(), app, resolved - app, catalogue - resolved, built - catalogue,
                shown - built, clock.elapsed());
    return 0;
}

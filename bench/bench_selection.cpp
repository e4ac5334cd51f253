// SPDX-License-Identifier: MIT
// Selecting fonts one after another with Next: the whole update, from the
// click to the repainted samples, glyph and character list. Prints the
// median and the 99th percentile over the clicks.
#include "Application.h"
#include "FontResolver.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "Unit1.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    orvane::Application application(argc, argv);
    const auto fonts = orvane::startProgramFonts();
    orvane::resolveApplicationFont();
    TForm1 form;
    form.show();
    QCoreApplication::processEvents();
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    std::vector<double> ms;
    ms.reserve(size_t(clicks));
    QElapsedTimer clock;
    for (int i = 0; i < clicks; ++i) {
        clock.start();
        form.btn3Click();
        form.repaint();
        ms.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    std::printf("families %d\nclicks %d\nmedian %.2f ms\np99 %.2f ms\nmax %.2f ms\n", orvane::screenFonts().count(),
                clicks, at(0.5), at(0.99), ms.back());
    return 0;
}

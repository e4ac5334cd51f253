// SPDX-License-Identifier: MIT
// Every in-process figure of the performance goals, each next to the floor it
// is judged against, measured in one process over the installed fonts:
//
//   fontconfig enumeration of families (the floor), the catalogue built from
//   it, the main window constructed and filled, lst1 filled alone, selecting
//   fonts with Next (median and 99th percentile, repaint included), a
//   font-change announcement followed by Refresh against fontconfig reading
//   its configuration and listing again, and the peak resident memory.
//
// Prints "key value" lines for bench/run-benchmarks.sh; times in ms.
//
//   bench_figures [CLICKS]
#include "Application.h"
#include "FontChangeWatcher.h"
#include "FontResolver.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "Unit1.h"

#include <fontconfig/fontconfig.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalBlocker>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

// The median of several runs: single runs on a shared machine wander.
double medianOf(int runs, const std::function<void()> &work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        ms.push_back(msSince(clock));
    }
    return quantile(ms, 0.5);
}

int listFamilies(FcConfig *config)
{
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet *fonts = FcFontList(config, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    const int count = fonts ? fonts->nfont : 0;
    if (fonts)
        FcFontSetDestroy(fonts);
    return count;
}

long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void print(const char *key, double value)
{
    std::printf("%s %.3f\n", key, value);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    orvane::Application application(argc, argv);
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const auto fonts = orvane::startProgramFonts();

    // Fontconfig alone: its configuration read, then the families listed.
    FcConfig *config = orvane::installedFontsConfig();
    listFamilies(config);
    print("floor_fclist_ms", medianOf(5, [&] { listFamilies(config); }));
    print("floor_fcreload_ms", medianOf(3, [] {
              FcConfig *fresh = FcInitLoadConfigAndFonts();
              listFamilies(fresh);
              FcConfigDestroy(fresh);
          }));
    print("catalogue_ms", medianOf(5, [] {
              orvane::FontCatalogue catalogue(orvane::fontconfigFamilies);
              catalogue.names();
          }));

    orvane::resolveApplicationFont();

    // The first window builds the program's catalogue; later ones reuse it.
    QElapsedTimer clock;
    clock.start();
    auto form = std::make_unique<TForm1>();
    print("form_first_ms", msSince(clock));
    print("form_ms", medianOf(3, [] { TForm1 another; }));

    const QStringList names = orvane::screenFonts().names();
    print("fill_ms", medianOf(5, [&] {
              const QSignalBlocker blocker(form->lst1);
              form->lst1->clear();
              form->lst1->addItems(names);
          }));
    form->btn2Click();

    clock.start();
    form->show();
    form->repaint();
    print("shown_painted_ms", msSince(clock));
    // A window the server has not exposed yet paints nothing: wait, or the
    // clicks below would time no painting at all.
    QElapsedTimer patience;
    patience.start();
    while (!(form->windowHandle() && form->windowHandle()->isExposed()) && patience.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    print("exposed", form->windowHandle() && form->windowHandle()->isExposed() ? 1 : 0);
    print("list_count", form->lst1->count());

    std::vector<double> ms;
    ms.reserve(size_t(clicks));
    for (int i = 0; i < clicks; ++i) {
        clock.start();
        form->btn3Click();
        form->repaint();
        ms.push_back(msSince(clock));
    }
    print("clicks", clicks);
    print("select_median_ms", quantile(ms, 0.5));
    print("select_p99_ms", quantile(ms, 0.99));
    print("select_max_ms", quantile(ms, 1.0));

    // What a font installed while the program runs sets off: the announcement,
    // then the user's Refresh, up to the repainted window.
    orvane::FontChangeWatcher &watcher = orvane::ProgramFonts::instance().watcher();
    std::vector<double> announce, refresh;
    for (int i = 0; i < 3; ++i) {
        clock.start();
        watcher.announceFontChange();
        announce.push_back(msSince(clock));
        clock.start();
        form->btn2Click();
        form->repaint();
        refresh.push_back(msSince(clock));
    }
    std::vector<double> both;
    for (size_t i = 0; i < announce.size(); ++i)
        both.push_back(announce[i] + refresh[i]);
    print("announce_ms", quantile(announce, 0.5));
    print("refresh_ms", quantile(refresh, 0.5));
    print("announce_refresh_ms", quantile(both, 0.5));
    print("list_count_after_refresh", form->lst1->count());
    print("vmhwm_kb", double(statusKb("VmHWM")));
    return 0;
}

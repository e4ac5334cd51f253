// SPDX-License-Identifier: MIT
// Fonts changing under the running window for minutes: the real watcher, the
// real window, Refresh pressed and the selection moving, while fonts are
// rewritten in place, cut short, added and removed and a named pipe comes and
// goes. Prints figures; run through font-churn.sh, which sets up the fonts.
//
//   bench_fontchurn SECONDS FONTDIR
#include "Application.h"
#include "FontChangeWatcher.h"
#include "FontResolver.h"
#include "MappedFontGuard.h"
#include "ProcessEnd.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "Unit1.h"
#include "fontchurn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

// Runs the real window and font watcher while a churner alters the fonts in FONTDIR and a
// simulated user works the window, then checks that the family list returns to its starting state.
// The list and the files are recorded before the churn starts, and both serve as the baseline.
// Signal handlers count rescans during the event loop, and a timer prints progress rows. Once
// everything has stopped, one more rescan and a Refresh precede the comparison, which decides the
// exit status.
int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_fontchurn SECONDS FONTDIR\n");
        return 2;
    }
    // Zero, a negative number or text that is no number gives a run of one second.
    const int seconds = std::max(1, std::atoi(argv[1]));
    const QString fontDir = QString::fromLocal8Bit(argv[2]);
    orvane::Application application(argc, argv);
    orvane::setProcessEndHook([](int) {});
    const auto fonts = orvane::startProgramFonts();
    orvane::resolveApplicationFont();
    orvane::FontChangeWatcher &watcher = fonts->watcher();
    auto form = std::make_unique<TForm1>();
    // The global only borrows the window; form still owns it and destroys it when main returns.
    Form1 = form.get();
    form->show();
    const QStringList before = orvane::screenFonts().names();

    QStringList installed;
    const QDir dir(fontDir);
    for (const QString &name : dir.entryList(QDir::Files))
        installed.append(dir.filePath(name));

    int taken = 0;
    int failed = 0;
    QObject::connect(fonts.get(), &orvane::ProgramFonts::changed, &watcher, [&] { ++taken; });
    QObject::connect(&watcher, &orvane::FontChangeWatcher::rescanFailed, &watcher, [&] { ++failed; });

    orvane::test::ChurningUser user(form.get());

    const qint64 residentStart = orvane::test::residentKiB();
    qint64 residentMax = residentStart;
    std::printf("%8s %10s %8s %8s %12s\n", "seconds", "rss_kib", "taken", "failed", "stall_ms");
    QElapsedTimer clock;
    clock.start();
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, &report, [&] {
        const qint64 rss = orvane::test::residentKiB();
        residentMax = qMax(residentMax, rss);
        std::printf("%8lld %10lld %8d %8d %12lld\n", clock.elapsed() / 1000, rss, taken, failed, user.longestStallMs());
        std::fflush(stdout);
    });

    orvane::test::FontChurn churn(fontDir, 20260611);
    churn.start(installed);
    user.start();
    // Rows come every 30 seconds, so a shorter run prints only the closing figures, and a memory
    // peak between two rows goes unseen.
    report.start(30000);
    QTimer::singleShot(seconds * 1000, &application, [&] { application.exit(0); });
    application.exec();
    user.stopClicking();
    churn.stop();

    // Still, and whole again: the list must come back as it was.
    QElapsedTimer settle;
    settle.start();
    // Both waits share one clock: if this one takes 20 seconds, the next has up to 120 left, and
    // never less than about 70.
    while (watcher.isRescanning() && settle.elapsed() < 70000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Read after the earlier rescan has ended or timed out, so the next increase is what ends the
    // wait. A failed rescan does not raise this count, so the wait then runs to its limit.
    const int takenBefore = taken;
    watcher.rescan();
    while (taken == takenBefore && settle.elapsed() < 140000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    form->btn2->click();
    // Order counts as well as content: the same families in another sequence give 0 here and exit
    // status 1.
    const bool whole = orvane::screenFonts().names() == before;
    const qint64 residentEnd = orvane::test::residentKiB();
    residentMax = qMax(residentMax, residentEnd);

    std::printf("seconds %d\n", seconds);
    std::printf("churn_actions %d\n", churn.actions());
    std::printf("clicks %d\n", user.clicks());
    std::printf("rescans_taken %d\n", taken);
    std::printf("rescans_failed %d\n", failed);
    std::printf("cut_short_font_pages %d\n", orvane::mappedFontPagesReplaced());
    std::printf("longest_stall_ms %lld\n", user.longestStallMs());
    std::printf("rss_start_kib %lld\n", residentStart);
    std::printf("rss_end_kib %lld\n", residentEnd);
    std::printf("rss_max_kib %lld\n", residentMax);
    std::printf("list_whole_afterwards %d\n", whole ? 1 : 0);
    std::fflush(stdout);
    orvane::setProcessEndHook({});
    return whole ? 0 : 1;
}

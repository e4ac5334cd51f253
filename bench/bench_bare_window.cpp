// SPDX-License-Identifier: MIT
// The yardstick for the idle figures: an empty Qt window doing nothing, so
// the program's idle cost can be read against what any idle Qt window costs
// on the same X server in the same run.
//
//   bench_bare_window            an idle window
//   bench_bare_window --polls    the same window with two empty 10 ms timers,
//                                the least any program with the two windows'
//                                lifelong polls can cost
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char *argv[])
{
    // As the program does: Qt's own event dispatcher rather than GLib's.
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    const bool polls = argc > 1 && std::strcmp(argv[1], "--polls") == 0;
    QWidget window;
    window.setWindowTitle(polls ? QStringLiteral("Bare Qt window with polls") : QStringLiteral("Bare Qt window"));
    window.resize(745, 552);
    window.show();
    QTimer first;
    QTimer second;
    if (polls) {
        for (QTimer *timer : {&first, &second}) {
            timer->setInterval(10);
            QObject::connect(timer, &QTimer::timeout, [] {});
            timer->start();
        }
    }
    return app.exec();
}

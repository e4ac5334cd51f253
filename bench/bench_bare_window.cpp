// The yardstick for bench_idle_cpu.sh: an empty Qt window doing nothing, so
// the program's idle cost can be read against what any idle Qt window costs
// on the same X server in the same run.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Qt window"));
    window.resize(745, 552);
    window.show();
    return app.exec();
}

// SPDX-License-Identifier: MIT
// The yardstick for start-up with many fonts: the least a Qt program can do
// to show every installed family, a QListWidget filled from
// QFontDatabase::families() in a window. bench/run-benchmarks.sh times it to
// the window being mapped.
#include <QApplication>
#include <QFontDatabase>
#include <QListWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QListWidget list;
    list.setWindowTitle(QStringLiteral("Bare Qt font list"));
    list.resize(745, 552);
    list.addItems(QFontDatabase::families());
    list.setCurrentRow(0);
    list.show();
    return app.exec();
}

// SPDX-License-Identifier: MIT
// The first start after fonts were installed, before anything brought
// fontconfig's caches up to date: the window shows at once with the fonts of
// the valid caches, whatever the out-of-date folder holds. Here it holds a
// link to a named pipe, which blocks whoever opens it until somebody writes.
#include "FontResolver.h"
#include "FontconfigSetup.h"
#include "ScreenFonts.h"
#include "Unit1.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

class TestFontStart : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // Outside the font folders, so only the link leads to it.
        const QByteArray pipe = QFile::encodeName(QDir::tempPath()) + "/orvane-fontstart-pipe-"
                                + QByteArray::number(QCoreApplication::applicationPid());
        ::unlink(pipe.constData());
        if (::mkfifo(pipe.constData(), 0600) != 0
            || !QFile::link(QFile::decodeName(pipe), test::fixtureFontDir() + QStringLiteral("/Pipe-Regular.ttf")))
            qFatal("cannot plant the pipe");
        s_pipe = pipe;
    }

private Q_SLOTS:
    void cleanupTestCase() { ::unlink(s_pipe.constData()); }
    void theWindowShowsAtOnce();

private:
    static inline QByteArray s_pipe;
};

void TestFontStart::theWindowShowsAtOnce()
{
    QElapsedTimer clock;
    clock.start();
    resolveApplicationFont();
    TForm1 form;
    Form1 = &form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // The rescan that reads the changed folder comes from the watcher, later.
    QVERIFY(installedFontsArePartial());
    QCOMPARE(form.lst1->count(), screenFonts().count());
    Form1 = nullptr;
}

ORVANE_TEST_MAIN(TestFontStart, "Arial", "Delta Sans")

#include "tst_fontstart.moc"

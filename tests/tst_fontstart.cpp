// SPDX-License-Identifier: MIT
// The first start after fonts were installed, before anything brought
// fontconfig's caches up to date: the window shows at once with the fonts of
// the valid caches, whatever the out-of-date folder holds. Here it holds a
// link to a named pipe, which blocks whoever opens it until somebody writes.
#include "FontChangeWatcher.h"
#include "FontResolver.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "Unit1.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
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
    void theWindowShowsAtOnceAndTheFontsFoundJoinIt();

private:
    static inline QByteArray s_pipe;
};

// As main() starts: the window shows at once with the fonts of the valid
// caches, while the rescan the start began reads the changed folder. Its
// fonts then join the list: the family selected stays selected (at its new
// place), and the window does not pulse as it does for Refresh.
void TestFontStart::theWindowShowsAtOnceAndTheFontsFoundJoinIt()
{
    QVERIFY(installedFontsArePartial());
    QVERIFY(ProgramFonts::instance().watcher().isRescanning());
    QElapsedTimer clock;
    clock.start();
    resolveApplicationFont();
    TForm1 form;
    Form1 = &form;
    const int before = form.lst1->count();
    QCOMPARE(before, screenFonts().count());
    const QString selected = form.lst1->item(form.lst1->count() - 1)->text();
    form.edt4->setText(selected);
    form.btn6Click();
    // Whether Refresh's pulse began, right after the window took the fonts.
    QSignalSpy changed(&ProgramFonts::instance(), &ProgramFonts::changed);
    bool pulsed = false;
    QObject::connect(&ProgramFonts::instance(), &ProgramFonts::changed, &form,
                     [&] { pulsed = pulsed || form.tmr6->isActive(); });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));

    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, 30000);
    QVERIFY(!installedFontsArePartial());
    QVERIFY2(form.lst1->count() > before, qPrintable(QString::number(before)));
    QCOMPARE(form.lst1->count(), screenFonts().count());
    QCOMPARE(form.lbl2->caption(), QStringLiteral("Total Fonts : %1").arg(screenFonts().count()));
    QCOMPARE(form.lst1->currentItem()->text(), selected);
    QCOMPARE(form.edt4->text(), selected);
    QCOMPARE(form.edt3->text(), QString::number(form.lst1->currentRow() + 1));
    QVERIFY(!pulsed);
    QVERIFY(!form.tmr6->isActive());
    // Faded in: a pulse would dim it.
    QTRY_COMPARE(form.alphaBlendValue(), quint8(255));
    Form1 = nullptr;
}

ORVANE_TEST_MAIN(TestFontStart, "Arial", "Delta Sans")

#include "tst_fontstart.moc"

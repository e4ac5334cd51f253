// SPDX-License-Identifier: MIT
// Fonts changing under the running window: rewritten in place and cut short,
// added and removed, a named pipe among them, while Refresh is pressed and the
// selection moves. The program must stay alive and responsive, and its memory
// flat; once the folder is still, the list is whole again.
#include "Application.h"
#include "FontChangeWatcher.h"
#include "FontResolver.h"
#include "MappedFontGuard.h"
#include "ProcessEnd.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "Unit1.h"
#include "fontchurn.h"
#include "steadyform.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace orvane;

// AddressSanitizer keeps freed memory in quarantine: resident memory says
// nothing about growth there.
#if defined(__SANITIZE_ADDRESS__)
#define ORVANE_MEMORY_IS_MEASURABLE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANE_MEMORY_IS_MEASURABLE 0
#endif
#endif
#ifndef ORVANE_MEMORY_IS_MEASURABLE
#define ORVANE_MEMORY_IS_MEASURABLE 1
#endif

class TestFontChurn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fontCutShortWhileShownStaysDrawn();
    void windowSurvivesFontsChangingUnderIt();

private:
    std::unique_ptr<TForm1> form;
};

void TestFontChurn::initTestCase()
{
    setProcessEndHook([](int) {});
    resolveApplicationFont();
    form = orvane::test::makeSteadyForm();
    Form1 = form.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void TestFontChurn::cleanupTestCase()
{
    form.reset();
    setProcessEndHook({});
}

void TestFontChurn::fontCutShortWhileShownStaysDrawn()
{
    const QString family = QStringLiteral("Echo Serif");
    const QStringList pool = test::fixturePoolFiles(family);
    QCOMPARE(pool.size(), 1);
    const QString installed = test::fixtureFontDir() + QLatin1Char('/') + QFileInfo(pool.first()).fileName();
    QFile file(installed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    QVERIFY(whole.size() > 2 * 4096);

    form->edt4->setText(family);
    form->btn6Click();
    QCOMPARE(form->lbl11->font().family(), family);
    const auto glyphAt = [&](int points) {
        form->lbl11->setFont(QFont(family, points));
        return form->lbl11->grab().toImage();
    };
    const auto hasInk = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 100)
                    return true;
            }
        }
        return false;
    };
    QVERIFY(hasInk(glyphAt(61)));

    const auto writeWhole = [&] {
        QFile out(installed);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(whole) == whole.size();
    };
    auto restore = qScopeGuard([&] { writeWhole(); });

    // Cut short while the face is open: a size not drawn yet loads the
    // outline again, from the copy Qt was given, which nothing cuts short.
    const int replacedBefore = mappedFontPagesReplaced();
    QVERIFY(QFile::resize(installed, 0));
    QVERIFY(hasInk(glyphAt(47)));
    QTest::qWait(500);
    QVERIFY(hasInk(glyphAt(46)));

    QVERIFY(writeWhole());
    // Written whole again, in place: drawn from a copy of it as it is now.
    QTest::qWait(500);
    QVERIFY(hasInk(glyphAt(48)));
    QCOMPARE(mappedFontPagesReplaced(), replacedBefore);
}

void TestFontChurn::windowSurvivesFontsChangingUnderIt()
{
    constexpr qint64 frozenMs = 30000;
    const QStringList before = screenFonts().names();
    QStringList installed;
    const QDir fontDir(test::fixtureFontDir());
    for (const QString &name : fontDir.entryList(QDir::Files))
        installed.append(fontDir.filePath(name));
    QVERIFY(installed.size() >= 10);

    FontChangeWatcher &watcher = ProgramFonts::instance().watcher();
    QSignalSpy changed(&ProgramFonts::instance(), &ProgramFonts::changed);
    QSignalSpy failed(&watcher, &FontChangeWatcher::rescanFailed);

    // Warm up: every font drawn once, so that what follows is growth.
    for (int i = 0; i < form->lst1->count(); ++i) {
        form->btn3Click();
        form->repaint();
    }
    const qint64 residentBefore = orvane::test::residentKiB();

    test::ChurningUser user(form.get());

    test::FontChurn churn(test::fixtureFontDir(), 20260611);
    churn.start(installed);
    user.start();
    QTest::qWait(4000);
    user.stopClicking();
    churn.stop();
    QVERIFY(churn.actions() > 100);
    QVERIFY2(changed.count() + failed.count() > 0, "the folder was never read again");
    const int reread = int(changed.count());
    const int failedRescans = int(failed.count());

    // Still, and whole: the list comes back as it was.
    // (A pipe made and removed while the rescan was opening it holds the
    // rescan until its time limit: rare, and then it is killed.)
    QTRY_VERIFY_WITH_TIMEOUT(!watcher.isRescanning(), fontRescanTimeLimitMs + 10000);
    changed.clear();
    watcher.rescan();
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, 10000);
    user.stopPulse();
    form->btn2->click();
    QCOMPARE(test::listItems(form->lst1), before);
    QCOMPARE(screenFonts().names(), before);

    const qint64 residentAfter = orvane::test::residentKiB();
    qInfo("churn: %d actions, %d rescans taken, %d failed, %d cut-short font pages, %lld ms longest stall, "
          "resident %lld KiB -> %lld KiB",
          churn.actions(), reread, failedRescans, mappedFontPagesReplaced(), user.longestStallMs(), residentBefore,
          residentAfter);
    // A window that waits on a font (a named pipe, a file being rewritten)
    // stands still for good, not for a while: the bound is far beyond any
    // repaint on a loaded machine under a sanitizer. How long the window stands
    // still at most is a figure of bench/bench_fontchurn, whose goal is under 1 s.
    QVERIFY2(user.longestStallMs() < frozenMs,
             qPrintable(QStringLiteral("the window stood still for %1 ms").arg(user.longestStallMs())));
    if (ORVANE_MEMORY_IS_MEASURABLE)
        QVERIFY2(residentAfter - residentBefore < 30 * 1024,
                 qPrintable(QStringLiteral("resident memory grew by %1 KiB").arg(residentAfter - residentBefore)));
}

ORVANE_TEST_MAIN_BODY(orvane::Application, TestFontChurn)

#include "tst_fontchurn.moc"

// SPDX-License-Identifier: MIT
#include "Application.h"
#include "FontChangeWatcher.h"
#include "FontListFile.h"
#include "FontResolver.h"
#include "ProcessEnd.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "Unit1.h"
#include "steadyform.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {

const QByteArray twoFamilies = QByteArrayLiteral("Arial\r\nDefault\r\nTrebuchet MS\r\n");
const QByteArray previousBytes = QByteArrayLiteral("previous list\r\n");

// Set in the environment of a copy of this program that only writes one list
// under a file size limit and reports what it caught.
constexpr char shortWriteVariable[] = "ORVANE_EXPORT_SHORT_WRITE";
// Set in the environment of a copy of this program that runs as the program
// does (termination signals handled, ended through endProcess) and saves a
// long list to that file, until it is ended the way the other variable says:
// "signal" (SIGTERM), "display" (a line on its standard input makes it call
// exit(1), as Qt does when the display's connection breaks) or "stuck"
// (SIGTERM while its GUI thread waits for good).
constexpr char endDuringSaveVariable[] = "ORVANE_EXPORT_END_DURING_SAVE";
constexpr char endHowVariable[] = "ORVANE_EXPORT_END_HOW";

// Long enough for the save to be caught while it writes.
QStringList longList()
{
    return QStringList(16, QString(1 << 20, QLatin1Char('n')));
}

// Hidden files included: a left-over temporary file must show up.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool runSaveDialog(TForm1 &form, const std::function<void(QFileDialog *)> &drive)
{
    return test::runFileDialog(form.btn9, drive) == form.dlgSave1;
}

QString cannotCreate(const QString &fullPath, const char *description)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(fullPath, QString::fromUtf8(description));
}

} // namespace

class TestExport : public QObject
{
    Q_OBJECT

public:
    // As the program does at start-up, the signals of a failed write are
    // ignored and Qt's own event dispatcher is used. In the copy of this program started by
    // shortWriteKeepsThePreviousFile: write under a 16-byte file size limit and
    // print the error.
    static void initMain()
    {
        orvane::ignoreWriteSignals();
        // The program's event dispatcher, not GLib's, which needs descriptors
        // of its own where the program's does not.
        qputenv("QT_NO_GLIB", "1");
        if (qEnvironmentVariableIsSet(endDuringSaveVariable))
            saveUntilEnded(qgetenv(endDuringSaveVariable), qgetenv(endHowVariable));
        const QByteArray target = qgetenv(shortWriteVariable);
        if (target.isEmpty())
            return;
        const rlimit limit{16, 16};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            std::exit(4);
        try {
            writeFontList(QString::fromLocal8Bit(target), {"Arial", "Default", "Trebuchet MS"});
        } catch (const std::runtime_error &e) {
            std::fputs(e.what(), stdout);
            std::exit(0);
        }
        std::exit(3);
    }

    [[noreturn]] static void saveUntilEnded(const QByteArray &target, const QByteArray &how)
    {
        static int argc = 1;
        static char name[] = "tst_export";
        static char *argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        installSessionEndHandlers(&application);
        QTimer::singleShot(0, &application, [target] {
            try {
                writeFontListAside(QString::fromLocal8Bit(target), longList());
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        });
        if (how == "stuck") {
            // Runs in the save's own event loop.
            QTimer::singleShot(0, &application, [] {
                for (;;)
                    ::pause();
            });
        }
        QSocketNotifier displayGone(STDIN_FILENO, QSocketNotifier::Read);
        displayGone.setEnabled(how == "display");
        QObject::connect(&displayGone, &QSocketNotifier::activated, [] { std::exit(1); });
        endProcess(application.exec());
        std::exit(5);
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void savesTheCatalogueNotTheList();
    void dialogSettings();
    void cancelWritesNothing();
    void defaultSuffix_data();
    void defaultSuffix();
    void overwriteAsksFirst_data();
    void overwriteAsksFirst();
    void nextRunOffersTheLastConfirmedName();
    void windowDimsWhileTheDialogIsOpen();
    void fileModes();
    void creationFailures_data();
    void creationFailures();
    void refusedSaveShowsTheErrorAndCarriesOn_data();
    void refusedSaveShowsTheErrorAndCarriesOn();
    void shortWriteKeepsThePreviousFile();
    void stuckPipeLeavesTheWindowGoing();
    void nonAsciiFamilyIsWrittenAsUtf8();
    void noDescriptorToSpareShowsTheError_data();
    void noDescriptorToSpareShowsTheError();
    void noThreadForTheSaveShowsTheError();
    void endingWhileAListIsWrittenInPlaceFinishesIt_data();
    void endingWhileAListIsWrittenInPlaceFinishesIt();

private:
    // As root, runs the current test function (and data row) again in a copy
    // of this program as "nobody" and checks that it passed there; false when
    // this is already an ordinary user, who goes on with the test.
    bool ranAsNobody();

    QTemporaryDir m_dir;
};

void TestExport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    resolveApplicationFont();
    // A stray close must not end the test program.
    setProcessEndHook([](int) {});
    QCOMPARE(screenFonts().names(), QStringList({"Arial", "Default", "Trebuchet MS"}));
}

void TestExport::cleanupTestCase()
{
    setProcessEndHook({});
}

void TestExport::savesTheCatalogueNotTheList()
{
    auto form = orvane::test::makeSteadyForm();
    // What the list shows is not what gets saved.
    delete form->lst1->takeItem(0);
    form->lst1->addItem(QStringLiteral("Shown Only"));
    const QString path = m_dir.filePath(QStringLiteral("catalogue.txt"));

    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) { test::confirmFileName(dialog, path); }));
    QCOMPARE(test::readFileBytes(path), twoFamilies);
    QCOMPARE(QFileInfo(path).size(), 30);
}

void TestExport::dialogSettings()
{
    auto form = orvane::test::makeSteadyForm();
    // The dialog exists from its first use; after that the title is set anew
    // before every run.
    QVERIFY(runSaveDialog(*form, [](QFileDialog *dialog) { dialog->reject(); }));
    form->dlgSave1->setWindowTitle(QStringLiteral("Something else"));
    QRect frame;
    QRect screen;
    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save Fonts List..."));
        QCOMPARE(test::fileNameEdit(dialog)->text(), QStringLiteral("Fonts"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Text Document (.txt) (*.txt)")});
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QCOMPARE(types->count(), 1);
        QCOMPARE(types->currentText(), QStringLiteral("Text Document (.txt)"));
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("txt"));
        QVERIFY(dialog->isSizeGripEnabled());
        QVERIFY(dialog->minimumSize() != dialog->maximumSize());
        frame = dialog->frameGeometry();
        screen = dialog->screen()->geometry();
    }));
    // Centred across, a third of the way down.
    QVERIFY(qAbs(frame.x() - (screen.x() + (screen.width() - frame.width()) / 2)) <= 1);
    QVERIFY(qAbs(frame.y() - (screen.y() + (screen.height() - frame.height()) / 3)) <= 1);
}

void TestExport::cancelWritesNothing()
{
    auto form = orvane::test::makeSteadyForm();
    QTemporaryDir dir;
    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) {
        test::fileNameEdit(dialog)->setText(dir.filePath(QStringLiteral("Fonts")));
        dialog->reject();
    }));
    QCOMPARE(entries(dir.path()), QStringList());
}

void TestExport::defaultSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no extension") << "List"
                                  << "List.txt";
    QTest::newRow("with extension") << "List.txt"
                                    << "List.txt";
    QTest::newRow("non-ASCII name") << QString::fromUtf8("Schriftenübersicht")
                                    << QString::fromUtf8("Schriftenübersicht.txt");
}

void TestExport::defaultSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    auto form = orvane::test::makeSteadyForm();
    QTemporaryDir dir;
    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) { test::confirmFileName(dialog, dir.filePath(typed)); }));
    QCOMPARE(entries(dir.path()), QStringList{saved});
    QCOMPARE(test::readFileBytes(dir.filePath(saved)), twoFamilies);
}

void TestExport::overwriteAsksFirst_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("yes") << true;
    QTest::newRow("no returns to the dialog") << false;
}

void TestExport::overwriteAsksFirst()
{
    QFETCH(bool, replace);
    auto form = orvane::test::makeSteadyForm();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fonts.txt"));
    QVERIFY(test::writeFileBytes(path, previousBytes));

    bool asked = false;
    bool backInDialog = false;
    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) {
        test::whenModalOtherThan(dialog, [&](QWidget *modal) {
            auto *question = qobject_cast<QMessageBox *>(modal);
            if (!question) {
                modal->close();
                return;
            }
            asked = question->text().contains(QStringLiteral("Fonts.txt"));
            question->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        // Without the extension: the question is about the name that will be written.
        test::confirmFileName(dialog, dir.filePath(QStringLiteral("Fonts")));
        backInDialog = dialog->isVisible();
        QCOMPARE(test::readFileBytes(path), previousBytes);
    }));
    QVERIFY(asked);
    QCOMPARE(backInDialog, !replace);
    QCOMPARE(test::readFileBytes(path), replace ? twoFamilies : previousBytes);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Fonts.txt")});
}

void TestExport::nextRunOffersTheLastConfirmedName()
{
    auto form = orvane::test::makeSteadyForm();
    QTemporaryDir dir;
    QVERIFY(runSaveDialog(
        *form, [&](QFileDialog *dialog) { test::confirmFileName(dialog, dir.filePath(QStringLiteral("Mine"))); }));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("Mine.txt"))));

    // A name typed and then cancelled is not remembered.
    for (int run = 0; run < 2; ++run) {
        QString offered;
        QString folder;
        QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) {
            offered = test::fileNameEdit(dialog)->text();
            folder = dialog->directory().absolutePath();
            test::fileNameEdit(dialog)->setText(QStringLiteral("Other"));
            dialog->reject();
        }));
        QCOMPARE(offered, QStringLiteral("Mine.txt"));
        QCOMPARE(folder, QDir(dir.path()).absolutePath());
    }
}

void TestExport::windowDimsWhileTheDialogIsOpen()
{
    auto form = orvane::test::makeSteadyForm();
    int lowest = 255;
    int whileOpen = -1;
    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) {
        // Until the dim is over: closed earlier, its next tick would stop the
        // fade-in that the close starts (the dim stops the fade-in).
        const bool dimmed = QTest::qWaitFor(
            [&] {
                lowest = qMin(lowest, int(form->alphaBlendValue()));
                return !form->tmr3->isActive();
            },
            5000);
        whileOpen = dimmed ? form->alphaBlendValue() : -1;
        dialog->reject();
    }));
    QCOMPARE(whileOpen, 80);
    QCOMPARE(lowest, 80);
    QTRY_COMPARE_WITH_TIMEOUT(int(form->alphaBlendValue()), 255, 5000);
    QTRY_VERIFY(!form->tmr2->isActive() && !form->tmr3->isActive());
    QCOMPARE(int(form->alphaBlendValue()), 255);
}

void TestExport::fileModes()
{
    QTemporaryDir dir;
    const mode_t oldMask = ::umask(022);
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    const QString kept = dir.filePath(QStringLiteral("kept.txt"));
    QVERIFY(test::writeFileBytes(kept, previousBytes));
    ::chmod(QFile::encodeName(kept).constData(), 0640);
    writeFontList(fresh, screenFonts().names());
    writeFontList(kept, screenFonts().names());
    ::umask(oldMask);

    // Like any newly created file, not the private mode of a temporary one.
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0644);
    QCOMPARE(::stat(QFile::encodeName(kept).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0640);
    QCOMPARE(test::readFileBytes(kept), twoFamilies);
}

void TestExport::creationFailures_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fullPath");
    QTest::addColumn<QString>("description");
    QTest::newRow("missing folder") << "missing/Fonts.txt"
                                    << "missing/Fonts.txt"
                                    << "No such file or directory";
    QTest::newRow("name of a folder") << "folder"
                                      << "folder"
                                      << "Is a directory";
    QTest::newRow("relative path is reported in full") << "./missing/../missing/x.txt"
                                                       << "missing/x.txt"
                                                       << "No such file or directory";
}

void TestExport::creationFailures()
{
    QFETCH(QString, typed);
    QFETCH(QString, fullPath);
    QFETCH(QString, description);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));

    QString message;
    try {
        writeFontList(typed, screenFonts().names());
    } catch (const std::runtime_error &e) {
        message = QString::fromUtf8(e.what());
    }
    QDir::setCurrent(oldCurrent);
    QCOMPARE(message, cannotCreate(QDir(dir.path()).absoluteFilePath(fullPath), description.toUtf8().constData()));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("folder")});
    QCOMPARE(entries(dir.filePath(QStringLiteral("folder"))), QStringList());
}

void TestExport::refusedSaveShowsTheErrorAndCarriesOn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("lockFolder");
    QTest::newRow("new file in a read-only folder") << "Fonts.txt" << true;
    QTest::newRow("read-only file") << "Old.txt" << false;
}

// From the click on "Save" to the default error box, as a user for whom
// permissions apply.
void TestExport::refusedSaveShowsTheErrorAndCarriesOn()
{
    // Root writes anywhere.
    if (ranAsNobody())
        return;

    QFETCH(QString, name);
    QFETCH(bool, lockFolder);
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(locked));
    QVERIFY(test::writeFileBytes(locked + QStringLiteral("/Old.txt"), previousBytes));
    QVERIFY(::chmod(QFile::encodeName(locked + QStringLiteral("/Old.txt")).constData(), lockFolder ? 0644 : 0444) == 0);
    QVERIFY(::chmod(QFile::encodeName(locked).constData(), lockFolder ? 0555 : 0755) == 0);
    if (QFileInfo(locked + QLatin1Char('/') + name).isWritable() || (lockFolder && QFileInfo(locked).isWritable()))
        QSKIP("this user can write into read-only files and folders");

    auto form = orvane::test::makeSteadyForm();
    test::MessageBoxAnswerer answerer;
    const QString path = locked + QLatin1Char('/') + name;
    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) { test::confirmFileName(dialog, path); }));
    const test::SeenBox error = answerer.seen.value(answerer.seen.size() - 1);
    QCOMPARE(error.caption, QStringLiteral("Font Browser"));
    QCOMPARE(error.text, cannotCreate(path, "Permission denied") + QLatin1Char('.'));
    QCOMPARE(entries(locked), QStringList{QStringLiteral("Old.txt")});
    QCOMPARE(test::readFileBytes(locked + QStringLiteral("/Old.txt")), previousBytes);

    // The program carries on: the next save works.
    const QString elsewhere = dir.filePath(QStringLiteral("Fonts.txt"));
    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) { test::confirmFileName(dialog, elsewhere); }));
    QCOMPARE(test::readFileBytes(elsewhere), twoFamilies);
    ::chmod(QFile::encodeName(locked).constData(), 0755);
}

void TestExport::shortWriteKeepsThePreviousFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fonts.txt"));
    QVERIFY(test::writeFileBytes(path, previousBytes));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(shortWriteVariable), path);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    // Killed by SIGXFSZ would be a crash here: the limit must come back as an error.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardOutput(), QByteArrayLiteral("Stream write error"));
    QCOMPARE(test::readFileBytes(path), previousBytes);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("Fonts.txt")});
}

// A reader that opened the pipe and stopped reading, with the pipe full: the
// window goes on while the save waits, and the save gives up in time.
void TestExport::stuckPipeLeavesTheWindowGoing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fonts.txt"));
    const QByteArray name = QFile::encodeName(path);
    QCOMPARE(::mkfifo(name.constData(), 0666), 0);
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(writer >= 0);
    ::fcntl(writer, F_SETPIPE_SZ, 4096);
    const QByteArray block(512, 'p');
    while (::write(writer, block.constData(), size_t(block.size())) > 0) {
    }
    ::close(writer);
    // A save that waits for good is let through after a while, so that the
    // test fails instead of hanging.
    std::mutex mutex;
    std::condition_variable wake;
    bool over = false;
    std::thread drain([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (wake.wait_for(lock, std::chrono::seconds(20), [&] { return over; }))
            return;
        char buffer[4096];
        while (::read(reader, buffer, sizeof buffer) > 0) {
        }
    });
    const auto stopDrain = qScopeGuard([&] {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            over = true;
        }
        wake.notify_all();
        drain.join();
        ::close(reader);
    });

    auto form = orvane::test::makeSteadyForm();
    test::MessageBoxAnswerer answerer;
    bool saving = false;
    int ticksWhileSaving = 0;
    QTimer ticker;
    ticker.callOnTimeout([&] { ticksWhileSaving += saving; });
    ticker.start(50);
    QElapsedTimer clock;
    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) {
        test::confirmFileName(dialog, path);
        saving = !dialog->isVisible();
        clock.start();
    }));
    const qint64 elapsed = clock.elapsed();
    saving = false;
    QVERIFY(!answerer.seen.isEmpty());
    QCOMPARE(answerer.seen.constLast().text, QStringLiteral("Stream write error."));
    QVERIFY2(elapsed < 15000, qPrintable(QString::number(elapsed)));
    // A tick every 50 ms while the list waits for the pipe; allow for a slow machine.
    QVERIFY2(ticksWhileSaving >= fontListTimeLimitMs / 50 / 4, qPrintable(QString::number(ticksWhileSaving)));
}

void TestExport::nonAsciiFamilyIsWrittenAsUtf8()
{
    const QStringList files = test::fixturePoolFiles(QString::fromUtf8("Zürich Grotesk"));
    QCOMPARE(files.size(), 1);
    const QString installed = test::fixtureFontDir() + QLatin1Char('/') + QFileInfo(files.first()).fileName();
    QVERIFY(QFile::copy(files.first(), installed));
    FontChangeWatcher &watcher = ProgramFonts::instance().watcher();
    watcher.announceFontChange();
    const auto uninstall = qScopeGuard([&] {
        QFile::remove(installed);
        watcher.announceFontChange();
    });
    QCOMPARE(screenFonts().names().size(), 4);

    auto form = orvane::test::makeSteadyForm();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fonts.txt"));
    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) { test::confirmFileName(dialog, path); }));
    QCOMPARE(test::readFileBytes(path), twoFamilies + QByteArrayLiteral("Z\xC3\xBCrich Grotesk\r\n"));
}

bool TestExport::ranAsNobody()
{
    if (::geteuid() != 0)
        return false;
    QString whyNot;
    const std::optional<test::NobodyUser> nobody = test::nobodyUser(&whyNot);
    if (!nobody) {
        QTest::qSkip(qPrintable(QStringLiteral("running as root, and ") + whyNot), __FILE__, __LINE__);
        return true;
    }
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    QString selected = function;
    if (QTest::currentDataTag())
        selected += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());
    QProcess child;
    child.setProcessEnvironment(nobody->environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(nobody->command.constFirst(),
                nobody->command.mid(1)
                    + QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("-maxwarnings"),
                                  QStringLiteral("0"), selected});
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    [&] {
        QVERIFY2(finished, output.constData());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains(("PASS   : TestExport::" + function).toUtf8()), output.constData());
    }();
    return true;
}

void TestExport::noDescriptorToSpareShowsTheError_data()
{
    QTest::addColumn<bool>("dialogMade");
    QTest::newRow("first save") << false;
    QTest::newRow("dialog made before") << true;
}

// A process at its limit of open files (ulimit -n): Qt would end the program
// when its dialog or the save started a thread. The error box instead, and the
// next save works.
void TestExport::noDescriptorToSpareShowsTheError()
{
    QFETCH(bool, dialogMade);
    auto form = orvane::test::makeSteadyForm();
    // Drawn once, while Qt could still start the threads that help it draw.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->repaint();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fonts.txt"));
    if (dialogMade)
        QVERIFY(runSaveDialog(*form, [](QFileDialog *dialog) { dialog->reject(); }));

    rlimit before = {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &before); });
    // Every descriptor below the lowest free one is open: none can be opened.
    const auto noneToSpare = [&] {
        const int lowestFree = ::eventfd(0, EFD_CLOEXEC);
        QVERIFY(lowestFree >= 0);
        ::close(lowestFree);
        const rlimit limit{rlim_t(lowestFree), before.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    };
    test::MessageBoxAnswerer answerer;
    if (dialogMade) {
        QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) {
            noneToSpare();
            test::confirmFileName(dialog, path);
        }));
    } else {
        noneToSpare();
        form->btn9->click();
    }
    ::setrlimit(RLIMIT_NOFILE, &before);
    QVERIFY(!answerer.seen.isEmpty());
    QCOMPARE(answerer.seen.constLast().caption, QStringLiteral("Font Browser"));
    QCOMPARE(answerer.seen.constLast().text, dialogMade ? cannotCreate(path, "Too many open files") + QLatin1Char('.')
                                                        : QStringLiteral("Too many open files."));
    QCOMPARE(entries(dir.path()), QStringList());

    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) { test::confirmFileName(dialog, path); }));
    QCOMPARE(test::readFileBytes(path), twoFamilies);
}

// No thread can be started for the save (ulimit -u at the user's process
// count; root has no such limit): the error box, and the program carries on.
void TestExport::noThreadForTheSaveShowsTheError()
{
    if (ranAsNobody())
        return;
    auto form = orvane::test::makeSteadyForm();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Fonts.txt"));
    // Qt's dialog starts its own thread when first made.
    QVERIFY(runSaveDialog(*form, [](QFileDialog *dialog) { dialog->reject(); }));

    rlimit before = {};
    QCOMPARE(::getrlimit(RLIMIT_NPROC, &before), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NPROC, &before); });
    test::MessageBoxAnswerer answerer;
    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) {
        const rlimit none{0, before.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_NPROC, &none), 0);
        test::confirmFileName(dialog, path);
    }));
    ::setrlimit(RLIMIT_NPROC, &before);
    QVERIFY(!answerer.seen.isEmpty());
    QCOMPARE(answerer.seen.constLast().text, cannotCreate(path, "Resource temporarily unavailable") + QLatin1Char('.'));
    QCOMPARE(entries(dir.path()), QStringList());

    QVERIFY(runSaveDialog(*form, [&](QFileDialog *dialog) { test::confirmFileName(dialog, path); }));
    QCOMPARE(test::readFileBytes(path), twoFamilies);
}

void TestExport::endingWhileAListIsWrittenInPlaceFinishesIt_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("SIGTERM") << QByteArray("signal") << 0;
    QTest::newRow("display connection lost") << QByteArray("display") << 1;
    QTest::newRow("SIGTERM with the GUI thread stuck") << QByteArray("stuck") << 0;
}

// A file with another hard link is written in place: ended in the middle of
// that, the program finishes the list first, never leaving the new one cut
// short over the old.
void TestExport::endingWhileAListIsWrittenInPlaceFinishesIt()
{
    QFETCH(QByteArray, how);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Fonts.txt"));
    const QString other = dir.filePath(QStringLiteral("Other.txt"));
    const QByteArray whole = fontListBytes(longList());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(endDuringSaveVariable), path);
    environment.insert(QString::fromLatin1(endHowVariable), QString::fromLatin1(how));

    int caught = 0;
    for (int attempt = 0; attempt < 20 && caught < 3; ++attempt) {
        QFile::remove(path);
        QFile::remove(other);
        QVERIFY(test::writeFileBytes(path, previousBytes));
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        bool ended = false;
        QElapsedTimer waiting;
        waiting.start();
        while (!ended && waiting.elapsed() < 20000 && !child.waitForFinished(0)) {
            struct stat info = {};
            if (::stat(QFile::encodeName(path).constData(), &info) != 0 || info.st_size <= previousBytes.size()
                || info.st_size >= whole.size())
                continue;
            if (how == "display")
                child.write("\n");
            else
                ::kill(pid_t(child.processId()), SIGTERM);
            ended = true;
        }
        if (!ended) {
            child.kill();
            child.waitForFinished();
            continue;
        }
        ++caught;
        QVERIFY2(child.waitForFinished(20000), "the program did not end");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), exitCode);
        const QByteArray content = test::readFileBytes(path);
        QVERIFY2(content == whole || content == previousBytes,
                 qPrintable(QStringLiteral("%1 bytes, neither the old list nor the new one").arg(content.size())));
    }
    QVERIFY2(caught > 0, "no save was caught while it wrote");
}

ORVANE_TEST_MAIN_BODY(orvane::Application, TestExport, "Arial", "Trebuchet MS")

#include "tst_export.moc"

// SPDX-License-Identifier: MIT
#pragma once

// Shared scaffolding for the QtTest programs: a hermetic font set made of the
// generated fixture fonts, a fixed locale, and a way to drive modal dialogs.

#include "ProgramFonts.h"
#include "coretestsupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest/QtTest>

#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class QAbstractButton;
class QFileDialog;
class QLineEdit;
class QWidget;

namespace orvane::test {

// Every file of the pool that belongs to the family (all styles), as absolute paths.
QStringList fixturePoolFiles(const QString &family);
// The only font folder fontconfig reads once useFixtureFonts() ran. Copying a
// font in here simulates an installation.
QString fixtureFontDir();

// Points fontconfig at a fresh folder holding only the pool files of the named
// families (the whole pool for an empty list). Must run before the
// QGuiApplication exists, because fontconfig and Qt read the set only once.
void useFixtureFonts(const QStringList &families = {});

// As on a machine where installing fonts ran fc-cache: brings the caches of
// the fixture fonts up to date, so that the program starts with all of them
// (it never waits for folders whose caches are out of date). useFixtureFonts()
// does it; a test's initMain() that adds fonts calls it again.
void cacheFixtureFonts();
// Rewrites the hermetic fonts.conf with edit (before the application
// exists, as fontconfig reads it once); qFatal when it cannot.
void editFontsConf(const std::function<void(QByteArray &xml)> &edit);

// Makes fontconfig read its configuration and font folders again. Qt's own
// font list is not touched: that is the program's business.
void reloadFontConfig();

// Writes a new font with make_fonts.py; false (and a warning) when the script
// fails. extraCodePoints ("2603,2602") get glyphs beyond the usual Latin-1 set.
bool makeFixtureFont(const QString &path, const QString &family, const QString &style = QStringLiteral("Regular"),
                     double widthScale = 1.0, const QString &extraCodePoints = QString());
// Writes a family named as shipped fonts name theirs into dir with
// make_fonts.py --faces (kind "static", "variable" or "localized").
bool makeFixtureFaces(const QString &dir, const QString &kind, const QString &family);

// Writes design over path as a font editor exports over its last export,
// keeping the file (its inode): "in place" empties it and writes it whole;
// "slowly" empties it and writes it in three parts; "same time" writes over
// it and puts its modification time back (designs of one size). step(whole)
// runs after each write, the emptying included, with whether the file holds
// the whole design by then. False when the file could not be written.
bool writeAsExported(const QString &path, const QByteArray &design, const QString &how,
                     const std::function<void(bool whole)> &step);

// Offscreen platform unless one is chosen, en_US locale, C.UTF-8 character
// handling (the only UTF-8 locale installed on the build machines), and HOME
// and the XDG folders (runtime, cache, config, data, state) private to this
// process, whatever the tester's session has set.
void prepareTestEnvironment();
// Organisation and application names as the program uses them; settings go to
// QStandardPaths' test locations, never to the user's.
void setApplicationIdentity();

// Reports on a pending whenModal() request.
class ModalWatch
{
public:
    bool fired() const;
    bool timedOut() const;
    void cancel();

private:
    friend ModalWatch watchModal(QWidget *, bool, std::function<void(QWidget *)>, int);
    struct State;
    std::shared_ptr<State> m_state;
};

// Runs action once on the first application-modal widget that appears, from a
// timer polling QApplication::activeModalWidget(). Arm it before exec().
ModalWatch whenModal(std::function<void(QWidget *)> action, int timeoutMs = 5000);
// The same, for a modal widget other than current: the question box a dialog
// opens on top of itself.
ModalWatch whenModalOtherThan(QWidget *current, std::function<void(QWidget *)> action, int timeoutMs = 5000);

// Collects every warning and critical message Qt or the program prints while
// it lives.
class WarningCatcher
{
public:
    WarningCatcher();
    ~WarningCatcher();
    WarningCatcher(const WarningCatcher &) = delete;
    WarningCatcher &operator=(const WarningCatcher &) = delete;

    QStringList messages() const;

private:
    QtMessageHandler m_previous;
};

// The texts of a list's items, top to bottom.
QStringList listItems(const QListWidget *list);

// A message box as MessageBoxAnswerer saw it.
struct SeenBox
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    QWidget *parent = nullptr;
    bool applicationModal = false;
    int width = 0;
};

// Answers every message box that comes up while it lives (with answer where
// the box has that button, otherwise "OK") and remembers each one, from a
// timer polling the active modal widget.
class MessageBoxAnswerer : public QObject
{
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Yes);
    QList<SeenBox> seen;

private:
    void poll();

    QMessageBox::StandardButton m_answer;
    QTimer m_poll;
    QPointer<QMessageBox> m_last;
};

// The file dialog's file name box (Qt's own, not native, dialog).
QLineEdit *fileNameEdit(QFileDialog *dialog);
// Types the name and accepts the dialog, which checks the name as its Save
// button does.
void confirmFileName(QFileDialog *dialog, const QString &name);
// Clicks opener and hands the file dialog it opens to drive(); whatever
// drive() leaves open is cancelled. The click goes straight to the button's
// handler, outside the application's event delivery and its last-resort
// catch: an exception leaving the handler fails the test. Returns the dialog
// that opened, or null.
QFileDialog *runFileDialog(QAbstractButton *opener, const std::function<void(QFileDialog *)> &drive);

namespace Internal {
void useFixtureFontsUtf8(std::initializer_list<const char *> families);
}

} // namespace orvane::test

#define ORVANE_TEST_MAIN_BODY(AppClass, TestObject, ...)                                                               \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        ::orvane::test::prepareTestEnvironment();                                                                      \
        ::orvane::test::Internal::useFixtureFontsUtf8({__VA_ARGS__});                                                  \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                             \
        AppClass app(argc, argv);                                                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        ::orvane::test::setApplicationIdentity();                                                                      \
        const auto fonts = ::orvane::startProgramFonts();                                                              \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// Instead of QTEST_MAIN: ORVANE_TEST_MAIN(TstX) uses the whole pool,
// ORVANE_TEST_MAIN(TstX, "Arial", "Trebuchet MS") only those families.
// A test's static initMain() runs after the environment is set and may change it.
#define ORVANE_TEST_MAIN(TestObject, ...) ORVANE_TEST_MAIN_BODY(QApplication, TestObject, __VA_ARGS__)

// Instead of QTEST_GUILESS_MAIN, with the same hermetic fonts.
#define ORVANE_TEST_GUILESS_MAIN(TestObject, ...) ORVANE_TEST_MAIN_BODY(QCoreApplication, TestObject, __VA_ARGS__)

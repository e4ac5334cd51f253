// SPDX-License-Identifier: MIT
#include "testsupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <utility>

#include <sys/stat.h>
#include <utime.h>

namespace orvane::test {

namespace {

// One font of the pool's manifest. The file name is relative to fixturePoolDir(), and a family has
// an entry for each of its files, so looking a family up can yield several. Names are matched
// exactly, case included.
struct PoolEntry
{
    QString file;
    QString family;
    QString style;
};

// The one temporary folder of this process, made on the first call; fonts, cache, fonts.conf and
// the private home and runtime folders all lie under it. Being a function's static, it is the same
// for every caller whichever comes first.
QTemporaryDir *hermeticRoot()
{
    // Lives until the process ends: fontconfig keeps reading from it.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvane-fonts-XXXXXX"));
    if (!dir.isValid())
        qFatal("cannot create a temporary font folder: %s", qPrintable(dir.errorString()));
    return &dir;
}

// Reads the manifest afresh on each call and keeps its order. A missing manifest ends the program,
// since no test could run without the fonts.
QList<PoolEntry> readManifest()
{
    QFile manifest(fixturePoolDir() + QStringLiteral("/manifest.txt"));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("no fixture fonts in %s: build the target orvane_fixture_fonts or run the "
               "CTest fixture fixtures.fonts first",
               qPrintable(fixturePoolDir()));
    QList<PoolEntry> entries;
    QTextStream in(&manifest);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char('\t'));
        // Exactly three fields separated by tabs make an entry: "a.ttf", "Arial" and "Bold" do. An
        // empty line splits into one field and is passed over without a message, like any other
        // line of the wrong shape.
        if (fields.size() == 3)
            entries.append({fields[0], fields[1], fields[2]});
    }
    return entries;
}

void writeFontsConf(const QString &root, const QString &fontDir)
{
    QFile conf(root + QStringLiteral("/fonts.conf"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        qFatal("cannot write %s", qPrintable(conf.fileName()));
    // No <include>: the machine's configuration and fonts stay out. The cache
    // lives beside the font folder, not in it, so writing the cache never looks
    // like a change to the fonts.
    QTextStream out(&conf);
    out.setEncoding(QStringConverter::Utf8);
    // The paths are escaped because a temporary folder may have "&" or "<" in its name, which
    // would break the XML. The stream is declared after the file, so it is destroyed first and
    // flushes its text while the file is still open.
    out << "<?xml version=\"1.0\"?>\n"
           "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
           "<fontconfig>\n"
        << "  <dir>" << fontDir.toHtmlEscaped() << "</dir>\n"
        << "  <cachedir>" << (root + QStringLiteral("/cache")).toHtmlEscaped() << "</cachedir>\n"
        << "</fontconfig>\n";
}

void copyPoolFile(const QString &file, const QString &fontDir)
{
    const QString target = fontDir + QLatin1Char('/') + file;
    // QFile::copy() refuses to overwrite, so a file of that name has to go first.
    QFile::remove(target);
    if (!QFile::copy(fixturePoolDir() + QLatin1Char('/') + file, target))
        qFatal("cannot copy fixture font %s into %s", qPrintable(file), qPrintable(fontDir));
}

} // namespace

// An unknown family gives an empty list here, whereas useFixtureFonts() ends the program over one.
// The paths lead into the pool itself, not to the copies fontconfig reads.
QStringList fixturePoolFiles(const QString &family)
{
    QStringList files;
    for (const PoolEntry &entry : readManifest()) {
        if (entry.family == family)
            files.append(fixturePoolDir() + QLatin1Char('/') + entry.file);
    }
    return files;
}

// Only names the folder: useFixtureFonts() is what creates and fills it, and a later call of that
// empties it again, with whatever a test had added.
QString fixtureFontDir()
{
    return hermeticRoot()->path() + QStringLiteral("/fonts");
}

void useFixtureFonts(const QStringList &families)
{
    const QList<PoolEntry> pool = readManifest();
    for (const QString &family : families) {
        // All names are checked before anything is deleted or copied, so that a misspelt family
        // stops the program at once instead of leaving a test to run with a substitute font.
        const bool known =
            std::any_of(pool.cbegin(), pool.cend(), [&family](const PoolEntry &e) { return e.family == family; });
        if (!known)
            qFatal("no fixture family \"%s\" in %s", qPrintable(family), qPrintable(fixturePoolDir()));
    }

    const QString fontDir = fixtureFontDir();
    // Starting from an empty folder keeps fonts of an earlier call out of the new set. The order
    // from here on matters: fonts, then the configuration naming their folder, then the variable
    // pointing at it, and last fc-cache, which inherits that variable.
    QDir(fontDir).removeRecursively();
    QDir().mkpath(fontDir);
    QDir().mkpath(hermeticRoot()->path() + QStringLiteral("/cache"));
    for (const PoolEntry &entry : pool) {
        if (families.isEmpty() || families.contains(entry.family))
            copyPoolFile(entry.file, fontDir);
    }
    writeFontsConf(hermeticRoot()->path(), fontDir);
    qputenv("FONTCONFIG_FILE", QFile::encodeName(hermeticRoot()->path() + QStringLiteral("/fonts.conf")));
    cacheFixtureFonts();
}

// Finds the file through FONTCONFIG_FILE, so useFixtureFonts() must have run. The file is closed
// while edit works on the bytes, then opened again truncated, so that a shorter text leaves no
// tail of the old one.
void editFontsConf(const std::function<void(QByteArray &xml)> &edit)
{
    QFile conf(QFile::decodeName(qgetenv("FONTCONFIG_FILE")));
    if (!conf.open(QIODevice::ReadOnly))
        qFatal("no fonts.conf");
    QByteArray xml = conf.readAll();
    conf.close();
    edit(xml);
    // The flush is part of the check because write() may only have filled QFile's buffer; a full
    // disk would show up no earlier than here.
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate) || conf.write(xml) != xml.size() || !conf.flush())
        qFatal("cannot rewrite fonts.conf");
}

void cacheFixtureFonts()
{
    // In a process of its own, as the fonts of a test may be hostile.
    QProcess cache;
    cache.setProcessChannelMode(QProcess::ForwardedChannels);
    // Without arguments fc-cache goes through the folders of the configuration it finds, which is
    // the hermetic one by the inherited FONTCONFIG_FILE. Failing to start, crashing or taking over
    // a minute is fatal.
    cache.start(QStringLiteral("fc-cache"), {});
    if (!cache.waitForFinished(60000) || cache.exitStatus() != QProcess::NormalExit)
        qFatal("fc-cache failed");
}

void reloadFontConfig()
{
    FcInitReinitialize();
}

// Blocks until the script ends, for a minute at most. The arguments go over as a list with no
// shell between, so a family name with spaces or quotes arrives whole. Only the script's error
// output reaches the test's log.
bool makeFixtureFont(const QString &path, const QString &family, const QString &style, double widthScale,
                     const QString &extraCodePoints)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral(ORVANE_FIXTURE_PYTHON),
                 {QStringLiteral(ORVANE_MAKE_FONTS_SCRIPT), QStringLiteral("--family"), family,
                  QStringLiteral("--style"), style, QStringLiteral("--width-scale"),
                  QString::number(widthScale, 'g', 6), QStringLiteral("--extra"), extraCodePoints, path});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning("make_fonts.py failed for family \"%s\"", qPrintable(family));
        return false;
    }
    return true;
}

// Works like makeFixtureFont(), but the last argument is a folder, as one call may write several
// files.
bool makeFixtureFaces(const QString &dir, const QString &kind, const QString &family)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral(ORVANE_FIXTURE_PYTHON),
                 {QStringLiteral(ORVANE_MAKE_FONTS_SCRIPT), QStringLiteral("--faces"), kind, QStringLiteral("--family"),
                  family, dir});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning("make_fonts.py --faces %s failed for family \"%s\"", qPrintable(kind), qPrintable(family));
        return false;
    }
    return true;
}

namespace {

// The program keeps files in the user's runtime, cache, config and data
// folders; a test gets its own, whatever the tester's session has set. A test
// program that starts itself again hands its folders on.
void usePrivateFolders()
{
    static constexpr char handedOn[] = "ORVANE_TEST_PRIVATE_FOLDERS";
    // The marker is inherited by child processes. A child that finds it keeps the HOME and XDG
    // folders it was given; without it, the child would move to new ones and not see the files its
    // parent left.
    if (!qEnvironmentVariableIsEmpty(handedOn))
        return;
    qputenv(handedOn, "1");
    const QString home = hermeticRoot()->path() + QStringLiteral("/home");
    const QString runtime = hermeticRoot()->path() + QStringLiteral("/runtime");
    const std::pair<const char *, QString> folders[] = {
        {"HOME", home},
        {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
        {"XDG_RUNTIME_DIR", runtime},
    };
    // A Wayland display named relative to the session's runtime folder stays
    // reachable from the private one.
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    // Has to be read before the loop below replaces it. With "wayland-0" and "/run/user/1000" the
    // display becomes "/run/user/1000/wayland-0"; an absolute one is left as it is.
    const QString sessionRuntime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!display.isEmpty() && !display.startsWith(u'/') && !sessionRuntime.isEmpty())
        qputenv("WAYLAND_DISPLAY", QFile::encodeName(sessionRuntime + u'/' + display));
    for (const auto &[name, path] : folders)
        qputenv(name, QFile::encodeName(path));
    // Only these two are made: a test may need the others missing, as on a
    // new account. Qt and the program accept only a runtime folder that is
    // ours alone.
    for (const QString &path : {home, runtime}) {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

} // namespace

// Must come before useFixtureFonts() and the application object, as ORVANE_TEST_MAIN_BODY has it:
// fc-cache inherits this environment, and Qt takes its platform and locale from it when the
// application is constructed.
void prepareTestEnvironment()
{
    // As the program's main() does, before fc-cache writes the fixtures'
    // caches: under it (dpkg-buildpackage sets it) fontconfig writes caches
    // no reader takes as up to date.
    qunsetenv("SOURCE_DATE_EPOCH");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    usePrivateFolders();
    // QLocale::system() reads these itself, so en_US holds even though only the
    // C locales are installed.
    qputenv("LANG", "en_US.UTF-8");
    // LC_ALL outranks the separate LC_ variables, so none that the tester's session sets can shift
    // number or date formats. LANGUAGE is a list of its own for translations and has to go
    // separately.
    qputenv("LC_ALL", "en_US.UTF-8");
    qunsetenv("LANGUAGE");
    // QCoreApplication calls setlocale(LC_ALL, ""), which fails for en_US here
    // and leaves this in place; otherwise Qt warns that the codeset is not UTF-8.
    std::setlocale(LC_ALL, "C.UTF-8");
}

void setApplicationIdentity()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setApplicationName(QStringLiteral("orvane-font-browser"));
    // The display name belongs to QGuiApplication. Under ORVANE_TEST_GUILESS_MAIN the instance is
    // a plain QCoreApplication, the cast gives null and the name is not set; so the application
    // must exist before this is called.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Font Browser"));
}

namespace Internal {
// Takes the names as the main() macros pass them on. A macro used without families gives an empty
// list here, which useFixtureFonts() reads as the whole pool.
void useFixtureFontsUtf8(std::initializer_list<const char *> families)
{
    QStringList names;
    for (const char *family : families)
        names.append(QString::fromUtf8(family));
    useFixtureFonts(names);
}
} // namespace Internal

// Shared by the ModalWatch, its copies and the timer's slot, so a caller may drop the watch at
// once, or ask it for the outcome long after the timer is gone. Only a watch made by watchModal()
// has a state to ask.
struct ModalWatch::State
{
    bool fired = false;
    bool timedOut = false;
    QPointer<QTimer> timer;
};

bool ModalWatch::fired() const
{
    return m_state->fired;
}

bool ModalWatch::timedOut() const
{
    return m_state->timedOut;
}

void ModalWatch::cancel()
{
    // The pointer turns null once the timer has been deleted, so cancelling after the action ran
    // or the time ran out does nothing.
    if (m_state->timer)
        m_state->timer->deleteLater();
}

// Polls every 10 ms from a timer owned by the application, which must exist already. The timer
// also runs inside the event loop of a dialog's exec(), and that is how the action gets to act
// while the caller is blocked there. It ends on the first match or on the timeout, whichever comes
// first.
ModalWatch watchModal(QWidget *current, bool skipCurrent, std::function<void(QWidget *)> action, int timeoutMs)
{
    ModalWatch watch;
    watch.m_state = std::make_shared<ModalWatch::State>();
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    watch.m_state->timer = timer;

    // A guarded pointer: should current be destroyed meanwhile, it turns null, and a new dialog
    // that happens to get the same address is not mistaken for it.
    QPointer<QWidget> skip(current);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, skip, skipCurrent, action, clock, timeoutMs, state = watch.m_state]() {
                         QWidget *modal = QApplication::activeModalWidget();
                         // While the skipped widget is the active one, the poll counts as having
                         // found nothing, so the timeout goes on running and can expire with that
                         // dialog still open.
                         if (modal && !(skipCurrent && skip && modal == skip.data())) {
                             // Stop first: the action may open the next modal
                             // loop from inside this slot.
                             timer->stop();
                             // Deferred deletion waits for control to return to the loop this slot
                             // was called from. A modal loop opened by the action does not carry
                             // it out, so the action and the other captures outlive the call
                             // below.
                             timer->deleteLater();
                             state->fired = true;
                             action(modal);
                         } else if (clock.hasExpired(timeoutMs)) {
                             timer->stop();
                             timer->deleteLater();
                             state->timedOut = true;
                             qWarning("no modal widget appeared within %d ms", timeoutMs);
                         }
                     });
    timer->start();
    return watch;
}

ModalWatch whenModal(std::function<void(QWidget *)> action, int timeoutMs)
{
    return watchModal(nullptr, false, std::move(action), timeoutMs);
}

ModalWatch whenModalOtherThan(QWidget *current, std::function<void(QWidget *)> action, int timeoutMs)
{
    return watchModal(current, true, std::move(action), timeoutMs);
}

namespace {

// Global because a Qt message handler is a plain function with no object to go with it. All
// catchers therefore share one list, and constructing a second one empties what the first had
// collected.
QStringList caughtMessages;

// Keeps the message and does not pass it on to the previous handler, so while a catcher lives,
// neither the console nor QtTest gets to see any message, the debug and info ones dropped here
// included.
void catchMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        caughtMessages << message;
}

} // namespace

WarningCatcher::WarningCatcher()
{
    caughtMessages.clear();
    m_previous = qInstallMessageHandler(catchMessage);
}

WarningCatcher::~WarningCatcher()
{
    // Puts back the handler found at construction, so catchers that overlap must be destroyed in
    // reverse order.
    qInstallMessageHandler(m_previous);
}

QStringList WarningCatcher::messages() const
{
    return caughtMessages;
}

QStringList listItems(const QListWidget *list)
{
    QStringList items;
    for (int row = 0; row < list->count(); ++row)
        items.append(list->item(row)->text());
    return items;
}

MessageBoxAnswerer::MessageBoxAnswerer(QMessageBox::StandardButton answer)
    : m_answer(answer)
{
    m_poll.callOnTimeout(this, &MessageBoxAnswerer::poll);
    m_poll.start(10);
}

void MessageBoxAnswerer::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // A box stays active for some polls after its button was clicked or while its handler runs;
    // remembering it keeps it from being recorded and answered twice. The guarded pointer forgets
    // a destroyed box, so a new one at the same address counts as new.
    if (!box || box == m_last)
        return;
    m_last = box;
    // Recorded before the click, since answering may destroy the box.
    seen.append({box->windowTitle(), box->text(), box->icon(), int(box->buttons().size()), box->parentWidget(),
                 box->windowModality() == Qt::ApplicationModal, box->frameGeometry().width()});
    QAbstractButton *button = box->button(m_answer);
    if (!button)
        button = box->button(QMessageBox::Ok);
    if (button)
        button->click();
    else
        box->close();
}

QLineEdit *fileNameEdit(QFileDialog *dialog)
{
    // Goes by the object name that Qt's own dialog gives its line edit. A dialog without that edit
    // yields null, and confirmFileName() needs one that has it.
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

void confirmFileName(QFileDialog *dialog, const QString &name)
{
    fileNameEdit(dialog)->setText(name);
    // QFileDialog hides its accept(); through QDialog it still checks the name.
    static_cast<QDialog *>(dialog)->accept();
}

QFileDialog *runFileDialog(QAbstractButton *opener, const std::function<void(QFileDialog *)> &drive)
{
    QPointer<QFileDialog> reached;
    // Armed before the click, because click() does not return until the dialog's own event loop
    // has ended. The captured locals are still alive then, as the action runs inside that click.
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            qWarning("the modal widget is a %s, not a file dialog", modal->metaObject()->className());
            // Any modal widget left open would keep click() from returning, so a wrong one is
            // closed here, and a file dialog that drive() did not finish is rejected below.
            modal->close();
            return;
        }
        reached = dialog;
        drive(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    opener->click();
    return reached;
}

bool writeAsExported(const QString &path, const QByteArray &design, const QString &how,
                     const std::function<void(bool whole)> &step)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat was
    {
    };
    // Insists on an existing file, since opening for reading and writing would otherwise create
    // one. It also notes the times that "same time" puts back.
    if (::stat(name.constData(), &was) != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    if (how == QLatin1String("same time")) {
        // Nothing is truncated in this mode, so a shorter design would leave the end of the old
        // one behind; sizes that differ are refused before anything is written.
        if (file.size() != design.size() || file.write(design) != design.size())
            return false;
        // Closing writes out what QFile still buffers. Were that to happen after utime(), the
        // write would set a new modification time.
        file.close();
        const struct utimbuf times = {was.st_atime, was.st_mtime};
        if (::utime(name.constData(), &times) != 0)
            return false;
        step(true);
        return true;
    }
    if (!file.resize(0))
        return false;
    if (how == QLatin1String("in place")) {
        if (file.write(design) != design.size())
            return false;
        file.close();
        step(true);
        return true;
    }
    // Any other value of how ends up here, the slow way. Each flush hands the bytes to the system,
    // so that a reader sees the file in just the state step() is told of, first of all empty.
    file.flush();
    step(false);
    // The added 1 rounds up, so three parts at most cover the design, and a part is never zero,
    // which would keep the loop from ending. Ten bytes give parts of 4, 4 and 2, and step() hears
    // true only at the last, where 8 + 4 reaches 10.
    const qsizetype part = design.size() / 3 + 1;
    for (qsizetype at = 0; at < design.size(); at += part) {
        if (file.write(design.mid(at, part)) <= 0)
            return false;
        file.flush();
        step(at + part >= design.size());
    }
    return true;
}

} // namespace orvane::test

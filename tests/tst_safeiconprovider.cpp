// SPDX-License-Identifier: MIT
#include "SafeIconProvider.h"
#include "Unit1.h"
#include "steadyform.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvane;

namespace {

// Contents that name another type than the file's name does: a reader of the
// first bytes would call it a PDF document.
const QByteArray pdfBytes = QByteArrayLiteral("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< >>\nendobj\n");

QString mimeComment(const char *name)
{
    return QMimeDatabase().mimeTypeForName(QString::fromLatin1(name)).comment();
}

// Reports every file opened in one folder from the moment it exists.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &dir)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool isValid() const { return m_fd >= 0; }

    // The names opened since the last call; the folder itself is left out.
    QStringList opened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return names;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0)
                    names.append(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
    }

private:
    int m_fd;
};

// A pipe nobody writes to: opening it to read waits for a writer.
bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Releases a reader stuck opening the pipe, so that a failing test ends.
void freePipe(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
}

struct Answer
{
    QIcon icon;
    QString type;
};

} // namespace

class TestSafeIconProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void decidesByNameAndKind_data();
    void decidesByNameAndKind();
    void looksLikeQtsProviderForOrdinaryEntries_data();
    void looksLikeQtsProviderForOrdinaryEntries();
    void saveDialogUsesIt();

private:
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
};

void TestSafeIconProvider::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir dir(m_dir.path());
    QVERIFY(dir.mkdir(QStringLiteral("folder")));
    for (const char *name : {"notes.txt", "report"}) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(pdfBytes), pdfBytes.size());
    }
    QVERIFY(makePipe(path("pipe")));
    QVERIFY(makePipe(path("pipe.txt")));
    QVERIFY(QFile::link(path("pipe"), path("link to pipe.txt")));
    QVERIFY(QFile::link(path("notes.txt"), path("link to notes.txt")));
    QVERIFY(QFile::link(path("folder"), path("link to folder")));
    QVERIFY(QFile::link(path("nowhere"), path("dangling")));
}

void TestSafeIconProvider::decidesByNameAndKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("hasIcon");

    const QString unknown = QStringLiteral("Unknown");
    QTest::newRow("text by its name, PDF inside") << "notes.txt" << mimeComment("text/plain") << true;
    QTest::newRow("no suffix, PDF inside") << "report" << mimeComment("application/octet-stream") << true;
    QTest::newRow("link to a text file") << "link to notes.txt" << mimeComment("text/plain") << true;
    // Special files get the model's plain file icon, as before.
    QTest::newRow("pipe") << "pipe" << unknown << false;
    QTest::newRow("pipe named as text") << "pipe.txt" << unknown << false;
    QTest::newRow("link to a pipe") << "link to pipe.txt" << QStringLiteral("Shortcut") << false;
    QTest::newRow("folder") << "folder" << QStringLiteral("Folder") << true;
    QTest::newRow("link to a folder") << "link to folder" << QStringLiteral("Folder") << true;
    QTest::newRow("dangling link") << "dangling" << QStringLiteral("Shortcut") << false;
}

// What blocks in real life is a regular file that never answers a read
// (/proc/kmsg as root); no test can make one. What matters is that nothing is
// opened at all: the watch sees every open in the folder, and the pipes make a
// reader that does open them wait, which the time limit turns into a failure.
void TestSafeIconProvider::decidesByNameAndKind()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(bool, hasIcon);

    OpenWatch watch(m_dir.path());
    QVERIFY(watch.isValid());
    const SafeIconProvider provider;
    const QFileInfo info(m_dir.filePath(name));

    // Both as the dialog's gatherer thread asks.
    auto answer = std::async(std::launch::async, [&provider, info] {
        return Answer{provider.icon(info), provider.type(info)};
    });
    if (answer.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        for (const char *pipe : {"pipe", "pipe.txt"})
            freePipe(path(pipe));
        answer.wait();
        QFAIL("the provider waited on the file");
    }
    const Answer got = answer.get();

    QCOMPARE(watch.opened(), QStringList());
    QCOMPARE(got.type, type);
    QCOMPARE(!got.icon.isNull(), hasIcon);
}

void TestSafeIconProvider::looksLikeQtsProviderForOrdinaryEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("file") << "notes.txt";
    QTest::newRow("file without suffix") << "report";
    QTest::newRow("link to a file") << "link to notes.txt";
    QTest::newRow("folder") << "folder";
    QTest::newRow("link to a folder") << "link to folder";
    QTest::newRow("root") << "/";
}

void TestSafeIconProvider::looksLikeQtsProviderForOrdinaryEntries()
{
    QFETCH(QString, name);
    const QFileInfo info(QDir(m_dir.path()).filePath(name));
    const QIcon ours = SafeIconProvider().icon(info);
    const QIcon qts = QFileIconProvider().icon(info);
    QVERIFY(!ours.isNull());
    for (int size : {16, 32}) {
        const QImage expected = qts.pixmap(size).toImage();
        QVERIFY(!expected.isNull());
        QCOMPARE(ours.pixmap(size).toImage(), expected);
    }
    // Icons asked for by kind stay Qt's.
    QCOMPARE(SafeIconProvider().icon(QAbstractFileIconProvider::Folder).pixmap(16).toImage(),
             QFileIconProvider().icon(QAbstractFileIconProvider::Folder).pixmap(16).toImage());
}

// The dialog's model asks for icons and types on the GUI thread, for every
// entry of a folder it lists and for a path typed into it.
void TestSafeIconProvider::saveDialogUsesIt()
{
    auto form = test::makeSteadyForm();
    OpenWatch watch(m_dir.path());
    QVERIFY(watch.isValid());

    const QAbstractFileIconProvider *provider = nullptr;
    bool listed = false;
    QString typeShown;
    test::runFileDialog(form->btn9, [&](QFileDialog *dialog) {
        auto *model = dialog->findChild<QFileSystemModel *>();
        if (dialog == form->dlgSave1 && model) {
            provider = dialog->iconProvider();
            QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
            // Every entry shown, not only the list files.
            dialog->setNameFilter(QStringLiteral("All (*)"));
            dialog->setFilter(dialog->filter() | QDir::System | QDir::Hidden);
            dialog->setDirectory(m_dir.path());
            test::fileNameEdit(dialog)->setText(path("report"));
            listed = QTest::qWaitFor([&] {
                for (const QList<QVariant> &signal : std::as_const(loaded)) {
                    if (signal.value(0).toString() == m_dir.path())
                        return true;
                }
                return false;
            });
            typeShown = model->type(model->index(path("report")));
        }
    });

    QCOMPARE(provider, SafeIconProvider::shared());
    QVERIFY(listed);
    QCOMPARE(typeShown, mimeComment("application/octet-stream"));
    QCOMPARE(watch.opened(), QStringList());
}

ORVANE_TEST_MAIN(TestSafeIconProvider)
#include "tst_safeiconprovider.moc"

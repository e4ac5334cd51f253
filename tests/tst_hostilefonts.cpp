// SPDX-License-Identifier: MIT
// Broken and awkward font files among the installed ones: empty, cut short,
// noise under a font extension, a 500-character family name, names with line
// breaks, tabs, right-to-left text and combining marks, and a glyph of
// thousands of contours, a name that is markup. The window must start, show
// and export all the good ones, show every name as the characters it is made
// of, and never trip over the rest.
#include "Application.h"
#include "AutoLabel.h"
#include "FontChangeWatcher.h"
#include "FontResolver.h"
#include "ProcessEnd.h"
#include "ProgramFonts.h"
#include "ScreenFonts.h"
#include "TextFormats.h"
#include "Unit1.h"
#include "steadyform.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <cstdlib>
#include <memory>

using namespace orvane;

namespace {

struct HostileEntry
{
    QString file;
    QString family; // empty for files that are no font at all
};

QString hostileSourceDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvane-hostile-XXXXXX"));
    return dir.path();
}

QString unescaped(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != u'\\' || i + 1 == text.size()) {
            out += text.at(i);
            continue;
        }
        const QChar next = text.at(++i);
        out += next == u't' ? QChar(u'\t') : next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n') : next;
    }
    return out;
}

QList<HostileEntry> hostileManifest()
{
    QList<HostileEntry> entries;
    QFile manifest(hostileSourceDir() + QStringLiteral("/manifest.txt"));
    if (!manifest.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray &line : manifest.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 2)
            continue;
        const QString family = QString::fromUtf8(fields.at(1));
        entries.append({QString::fromUtf8(fields.at(0)), family == u"-" ? QString() : unescaped(family)});
    }
    return entries;
}

QStringList hostileFamilies()
{
    QStringList families;
    for (const HostileEntry &entry : hostileManifest()) {
        if (!entry.family.isEmpty())
            families.append(entry.family);
    }
    return families;
}

QString lineBreaksAsSpaces(QString name)
{
    name.replace(QLatin1String("\r\n"), QLatin1String(" "));
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return name;
}

} // namespace

class TestHostileFonts : public QObject
{
    Q_OBJECT

public:
    // Runs before the application exists, with the pool already in the font
    // folder: the hostile files join it, so start-up meets them too.
    static void initMain()
    {
        QProcess python;
        python.setProcessChannelMode(QProcess::ForwardedChannels);
        python.start(QStringLiteral(ORVANE_FIXTURE_PYTHON),
                     {QStringLiteral(ORVANE_MAKE_HOSTILE_FONTS), hostileSourceDir()});
        if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
            qFatal("make_hostile_fonts.py failed");
        const QList<HostileEntry> entries = hostileManifest();
        if (entries.size() < 8)
            qFatal("make_hostile_fonts.py wrote an incomplete manifest");
        for (const HostileEntry &entry : entries) {
            if (!QFile::copy(hostileSourceDir() + QLatin1Char('/') + entry.file,
                             test::fixtureFontDir() + QStringLiteral("/hostile-") + entry.file))
                qFatal("cannot copy %s", qPrintable(entry.file));
        }
        test::cacheFixtureFonts();
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void catalogueHoldsTheReadableFamilies();
    void everyEntryCanBeSelectedAndDrawn();
    void refreshKeepsEveryEntry();
    void exportWritesOneLinePerEntry();
    void markupNameIsShownAsText();
    void markupInMessageBoxesIsShownAsText_data();
    void markupInMessageBoxesIsShownAsText();

private:
    QTemporaryDir m_dir;
};

void TestHostileFonts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    resolveApplicationFont();
    setProcessEndHook([](int) {});
}

void TestHostileFonts::cleanupTestCase()
{
    setProcessEndHook({});
}

void TestHostileFonts::catalogueHoldsTheReadableFamilies()
{
    const QStringList names = screenFonts().names();
    const QStringList families = hostileFamilies();
    QCOMPARE(families.size(), 5);
    for (const QString &family : families)
        QVERIFY2(names.contains(family), qPrintable(QStringLiteral("missing: ") + family.left(60)));
    // The pool's ten families, "Default" and the five readable hostile ones;
    // the empty, cut-short and noise files add nothing.
    QCOMPARE(names.size(), 10 + 1 + 5);
}

void TestHostileFonts::everyEntryCanBeSelectedAndDrawn()
{
    auto form = orvane::test::makeSteadyForm();
    const int count = form->lst1->count();
    QCOMPARE(count, screenFonts().count());
    QStringList visited;
    for (int step = 0; step < count; ++step) {
        form->btn3Click();
        const int row = form->lst1->currentRow();
        QVERIFY(row >= 0 && row < count);
        const QString name = form->lst1->item(row)->text();
        visited.append(name);
        QCOMPARE(form->edt4->text(), name);
        QCOMPARE(form->edt3->text(), QString::number(row + 1));
        // Paints the samples, the glyph and the character list in this face.
        form->repaint();
        form->lst2->repaint();
        QVERIFY(!form->grab().isNull());
        // Finding it by name and by position lands on the same row.
        form->edt4->setText(name);
        form->btn6Click();
        QCOMPARE(form->lst1->currentRow(), row);
        form->edt3->setText(QString::number(row + 1));
        form->btn5Click();
        QCOMPARE(form->lst1->currentRow(), row);
    }
    visited.sort();
    QStringList all = screenFonts().names();
    all.sort();
    QCOMPARE(visited, all);
}

void TestHostileFonts::refreshKeepsEveryEntry()
{
    auto form = orvane::test::makeSteadyForm();
    const QStringList before = screenFonts().names();
    form->btn2Click();
    QCOMPARE(form->lst1->count(), before.size());
    // After the installed set is announced as changed the hostile files are
    // read a second time.
    ProgramFonts::instance().watcher().announceFontChange();
    form->btn2Click();
    QCOMPARE(screenFonts().names(), before);
    QCOMPARE(form->lst1->count(), before.size());
    for (int row = 0; row < form->lst1->count(); ++row)
        QCOMPARE(form->lst1->item(row)->text(), before.at(row));
}

void TestHostileFonts::exportWritesOneLinePerEntry()
{
    auto form = orvane::test::makeSteadyForm();
    const QString path = m_dir.filePath(QStringLiteral("hostile.txt"));
    bool reached = false;
    test::whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        reached = true;
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        static_cast<QDialog *>(dialog)->accept();
    });
    QTest::mouseClick(form->btn9, Qt::LeftButton);
    QVERIFY(reached);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QStringList names = screenFonts().names();
    QCOMPARE(bytes.count("\r\n"), names.size());
    QVERIFY(bytes.endsWith("\r\n"));
    QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.size(), names.size());
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY2(lines.at(i).endsWith('\r') && lines.at(i).count('\r') == 1,
                 qPrintable(QStringLiteral("line %1 holds a bare CR").arg(i + 1)));
        lines[i].chop(1);
        QCOMPARE(QString::fromUtf8(lines.at(i)), lineBreaksAsSpaces(names.at(i)));
    }
    // The name with every kind of line break keeps its tab and gets one
    // space per break.
    const QByteArray control = "Control\tTab CR LF CRLF Family";
    QVERIFY(lines.contains(control));
}

namespace {

QString markupFamily()
{
    for (const QString &family : hostileFamilies()) {
        if (family.startsWith(QLatin1String("<b>")))
            return family;
    }
    return QString();
}

// What a label or tool tip holding this text shows, whether Qt took it for
// plain or for rich text.
QString shownText(const QString &text, Qt::TextFormat format)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

} // namespace

void TestHostileFonts::markupNameIsShownAsText()
{
    const QString name = markupFamily();
    QVERIFY(name.contains(QLatin1String("<img src=")));
    auto form = orvane::test::makeSteadyForm();
    form->show();
    form->edt4->setText(name);
    form->btn6Click();
    QVERIFY(form->lst1->currentItem());
    QCOMPARE(form->lst1->currentItem()->text(), name);

    // The status line: the characters themselves, as many as fit before the
    // clock, at the width they take.
    const QString status = form->lbl3->caption();
    QVERIFY2(status.startsWith(QStringLiteral("Selected Font : ") + name.left(20)), qPrintable(status));
    QCOMPARE(form->lbl3->textFormat(), Qt::PlainText);
    QCOMPARE(shownText(status, form->lbl3->textFormat()), status);
    QCOMPARE(form->lbl3->width(), form->lbl3->fontMetrics().horizontalAdvance(status));
    // Every caption is plain: the samples show typed text the same way.
    for (AutoLabel *label : form->findChildren<AutoLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    form->edt2->setText(name);
    form->tmr1Timer();
    QCOMPARE(form->lbl7->caption(), name);
    QVERIFY(form->lbl7->width() < 4000);

    // The hint keeps the name as it is, and shows it as text.
    form->lst1MouseMove();
    const QString hint = QStringLiteral("Selected Font : ") + name;
    QCOMPARE(form->lst1->toolTip(), hint);
    const QPoint inList = form->lst1->viewport()->rect().center();
    QHelpEvent help(QEvent::ToolTip, inList, form->lst1->viewport()->mapToGlobal(inList));
    QApplication::sendEvent(form->lst1->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(shownText(QToolTip::text(), Qt::AutoText), hint);
    QWidget *tip = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("qtooltip_label") && widget->isVisible())
            tip = widget;
    }
    QVERIFY(tip);
    // One line of text, not a picture of 12,000 pixels.
    QVERIFY2(tip->width() < 4000 && tip->height() < 200,
             qPrintable(QStringLiteral("%1 x %2").arg(tip->width()).arg(tip->height())));
    QToolTip::hideText();
}

void TestHostileFonts::markupInMessageBoxesIsShownAsText_data()
{
    QTest::addColumn<bool>("qtsOwnBox");
    QTest::newRow("default error box") << false;
    // As the save dialog asks about a file name the user typed.
    QTest::newRow("Qt's own question") << true;
}

void TestHostileFonts::markupInMessageBoxesIsShownAsText()
{
    QFETCH(bool, qtsOwnBox);
    const QString path = m_dir.filePath(QStringLiteral("<b>Bold</b><img src='%1' width=12000 height=12000>.txt")
                                            .arg(hostileSourceDir() + QStringLiteral("/markup.png")));
    const QString message = qtsOwnBox ? path + QStringLiteral(" already exists.\nDo you want to replace it?")
                                      : cannotCreateFileMessage(path, QStringLiteral("Permission denied"));
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QSize size;
    test::whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (box) {
            format = box->textFormat();
            text = box->text();
            size = box->size();
        }
        modal->close();
    });
    if (qtsOwnBox)
        QMessageBox::warning(nullptr, QStringLiteral("Save Fonts List..."), message, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No);
    else
        showDefaultErrorBox(message);
    QCOMPARE(format, Qt::PlainText);
    QVERIFY(text.contains(QStringLiteral("<b>Bold</b><img src=")));
    QVERIFY2(size.width() < 4000 && size.height() < 4000,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
}

ORVANE_TEST_MAIN_BODY(orvane::Application, TestHostileFonts)

#include "tst_hostilefonts.moc"

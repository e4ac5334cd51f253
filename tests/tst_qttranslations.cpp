// SPDX-License-Identifier: MIT
#include "FontResolver.h"
#include "QtTranslations.h"
#include "Unit1.h"
#include "testsupport.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <memory>

using namespace orvane;

namespace {

// The search goes through the whole tree below the dialog, so labels inside nested groups count
// too. The texts come back raw, with the "&" of a mnemonic still in them.
QStringList labelTexts(const QWidget *dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

QStringList buttonTexts(const QWidget *dialog)
{
    QStringList texts;
    for (const QPushButton *button : dialog->findChildren<QPushButton *>())
        texts.append(button->text());
    return texts;
}

} // namespace

// Qt's dialogs speak the user's language; the program's own texts and its
// left-to-right layout stay as they are. The locales are given to the loader
// directly, so the test does not depend on the locales the machine has.
class TestQtTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void dialogsSpeakTheLanguage_data();
    void dialogsSpeakTheLanguage();
    void programTextsStayInEnglish();

private:
    // Owned by the test and deleted in cleanup(). It stays null for the rows whose locale has no
    // catalogue.
    QTranslator *m_translator = nullptr;
};

void TestQtTranslations::initTestCase()
{
    resolveApplicationFont();
}

// QTest runs this after each data row, also when a check failed and left the row early. So German
// words cannot still be installed when the French row builds its dialogs.
void TestQtTranslations::cleanup()
{
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
        // Keeps a later cleanup() from deleting the same translator twice.
        m_translator = nullptr;
    }
    // Removing a translator sends the application a language change, just as installing one does,
    // so the direction is checked here once more.
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

void TestQtTranslations::dialogsSpeakTheLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("basicColours");
    QTest::addColumn<QString>("save");
    const auto row = [](const char *tag, const char *locale, bool found, const char *cancel, const char *basicColours,
                        const char *save) {
        // The expected texts hold letters outside ASCII. Read as Latin-1, the two UTF-8 bytes of
        // "á" in "básicas" would become two characters and the comparison would fail.
        QTest::newRow(tag) << QString::fromLatin1(locale) << found << QString::fromUtf8(cancel)
                           << QString::fromUtf8(basicColours) << QString::fromUtf8(save);
    };
    row("German", "de_DE", true, "Abbrechen", "Grundfar&ben", "S&peichern");
    row("French", "fr_FR", true, "Annuler", "Couleurs de &base", "&Enregistrer");
    row("Brazilian Portuguese", "pt_BR", true, "Cancelar", "Cores &básicas", "&Salvar");
    row("Arabic, right to left", "ar_EG", true, "ألغِ", "الألوان الأ&ساسيّة", "ا&حفظ");
    // English has a catalogue, yet its texts equal those of the C row below. Only the "found"
    // column tells the two apart.
    row("English", "en_US", true, "Cancel", "&Basic colors", "&Save");
    row("C", "C", false, "Cancel", "&Basic colors", "&Save");
    row("no catalogue (Swahili)", "sw_KE", false, "Cancel", "&Basic colors", "&Save");
}

void TestQtTranslations::dialogsSpeakTheLanguage()
{
    QFETCH(QString, locale);
    QFETCH(bool, found);
    QFETCH(QString, cancel);
    QFETCH(QString, basicColours);
    QFETCH(QString, save);

    // Stored before the first check, so that cleanup() can remove it even if that check fails. It
    // must also be installed before the dialogs below are made, as they fetch their texts while
    // being built.
    m_translator = installQtTranslations(QLocale(locale));
    QCOMPARE(m_translator != nullptr, found);
    // A right-to-left language changes words, not the direction of the windows.
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

    QMessageBox box(QMessageBox::Information, QStringLiteral("Orvane font Browser"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), cancel);

    QColorDialog colours;
    // The platform's own dialog has no QLabel or QPushButton children to search; Qt's widget
    // version has them.
    colours.setOption(QColorDialog::DontUseNativeDialog);
    QVERIFY2(labelTexts(&colours).contains(basicColours), qPrintable(labelTexts(&colours).join(u'|')));

    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    // In the default open mode the accepting button reads "Open", so the save text appears only
    // after this call.
    files.setAcceptMode(QFileDialog::AcceptSave);
    QVERIFY2(buttonTexts(&files).contains(save), qPrintable(buttonTexts(&files).join(u'|')));
    QVERIFY2(buttonTexts(&files).contains(cancel), qPrintable(buttonTexts(&files).join(u'|')));
}

void TestQtTranslations::programTextsStayInEnglish()
{
    m_translator = installQtTranslations(QLocale(QStringLiteral("de_DE")));
    QVERIFY2(m_translator, "Qt's German catalogue is missing: is qt6-translations-l10n installed?");
    // Made with the German translator already in place, so a text of the form that went through
    // Qt's translation could show up as German here.
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    // The save dialog below runs an event loop, in which these timers would otherwise tick.
    for (QTimer *timer : {form->tmr2, form->tmr3, form->tmr4, form->tmr5, form->tmr6})
        timer->stop();
    QCOMPARE(form->windowTitle(), QStringLiteral("Orvane Font Browser"));
    QCOMPARE(form->btn2->text(), QStringLiteral("&Refresh"));
    QCOMPARE(form->btn9->text(), QStringLiteral("&Save"));
    QCOMPARE(form->pgc1->tabText(1), QStringLiteral("Charactors"));

    // The program's own save dialog: our title and filter, Qt's buttons in German.
    QString title;
    QStringList buttons;
    QStringList filters;
    // Set up before btn9Click(), which returns only once the dialog is closed. The callback copies
    // what it sees and rejects the dialog; the comparisons wait until afterwards, because a
    // failing QCOMPARE inside the lambda would leave only the lambda.
    auto watch = test::whenModal([&](QWidget *modal) {
        title = modal->windowTitle();
        buttons = buttonTexts(modal);
        filters = form->dlgSave1->nameFilters();
        form->dlgSave1->reject();
    });
    form->btn9Click();
    // Without this check, a dialog that never opened would show up merely as an empty title.
    QVERIFY(watch.fired());
    QCOMPARE(title, QStringLiteral("Save Fonts List..."));
    QCOMPARE(filters, QStringList{QStringLiteral("Text Document (.txt) (*.txt)")});
    QVERIFY2(buttons.contains(QStringLiteral("S&peichern")), qPrintable(buttons.join(u'|')));
    QVERIFY2(buttons.contains(QStringLiteral("Abbrechen")), qPrintable(buttons.join(u'|')));

    // Destroyed while Form1 still points to it and before cleanup() removes the translator, so the
    // form does not receive that language change.
    form.reset();
    Form1 = nullptr;
}

ORVANE_TEST_MAIN(TestQtTranslations, "Arial", "Trebuchet MS")

#include "tst_qttranslations.moc"

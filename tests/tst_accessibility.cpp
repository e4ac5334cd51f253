// SPDX-License-Identifier: MIT
#include "AccessibleWindows.h"
#include "FontResolver.h"
#include "Unit1.h"
#include "Unit2.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QColorDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

using namespace orvane;

namespace {

QString accessibleText(QWidget *widget, QAccessible::Text which)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(which) : QString();
}

} // namespace

// What a screen reader says for each control, read the way it reads them:
// through the widgets' accessibility interfaces.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void controlNames_data();
    void controlNames();
    void describedPictures_data();
    void describedPictures();
    void noNameKeepsMarkupOrAColon();
    void everyNameContainsTheVisibleLabel();
    void windowsArePresentedAsWindows();
    void choosingAFontThroughAccessibility_data();
    void choosingAFontThroughAccessibility();

private:
    QWidget *control(const QString &window, const QString &name) const;

    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<Taboutwin1> m_about;
};

void TestAccessibility::initTestCase()
{
    resolveApplicationFont();
    installAccessibleWindows();
    m_form = std::make_unique<TForm1>();
    Form1 = m_form.get();
    m_about = std::make_unique<Taboutwin1>();
    aboutwin1 = m_about.get();
}

void TestAccessibility::cleanupTestCase()
{
    m_about.reset();
    aboutwin1 = nullptr;
    m_form.reset();
    Form1 = nullptr;
}

QWidget *TestAccessibility::control(const QString &window, const QString &name) const
{
    QWidget *top =
        window == QLatin1String("main") ? static_cast<QWidget *>(m_form.get()) : static_cast<QWidget *>(m_about.get());
    return top->objectName() == name ? top : top->findChild<QWidget *>(name);
}

void TestAccessibility::controlNames_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    const auto row = [](const char *window, const char *control, const char *name) {
        QTest::addRow("%s %s", window, control)
            << QString::fromLatin1(window) << QString::fromLatin1(control) << QString::fromUtf8(name);
    };
    row("main", "TForm1", "Orvane Font Browser");
    row("main", "lst1", "Fonts");
    row("main", "btn4", "Previous font");
    row("main", "btn3", "Next font");
    row("main", "btn2", "Refresh");
    row("main", "btn9", "Save");
    row("main", "lbl9", "Index");
    row("main", "edt3", "Index");
    row("main", "btn5", "Go to index");
    row("main", "lbl10", "Font");
    row("main", "edt4", "Font");
    row("main", "btn6", "Go to font");
    row("main", "grp2", "Samples");
    row("main", "pnl1", "Sample panel");
    row("main", "lbl7", "This is Normal Text");
    row("main", "lbl12", "Normal");
    row("main", "lbl15", "Underline");
    row("main", "lbl6", "Sample Size");
    row("main", "trckbr1", "Sample Size");
    row("main", "edt1", "Sample Size in points");
    row("main", "lbl8", "Sample Text");
    row("main", "edt2", "Sample Text");
    row("main", "btn11", "Restore");
    row("main", "btn14", "Sample Color");
    row("main", "btn15", "Back Color");
    row("main", "lst2", "Characters");
    row("main", "btn7", "Zoom in");
    row("main", "btn8", "Zoom out");
    row("main", "btn10", "Reset zoom");
    row("main", "btn12", "Back");
    row("main", "btn13", "Show key");
    row("main", "lbl11", "Enlarged character");
    row("main", "btn1", "About Orvane Font Viewer");
    row("about", "Taboutwin1", "About");
    row("about", "img2", "Orvane Font Browser, version 1.0");
    row("about", "mmo1", "About this program");
    row("about", "btn2", "Author");
    row("about", "btn1", "Ok");
    row("about", "img1", "Author picture");
    row("about", "mmo2", "About the authors");
}

void TestAccessibility::controlNames()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QWidget *widget = this->control(window, control);
    QVERIFY2(widget, qPrintable(control));
    QCOMPARE(accessibleText(widget, QAccessible::Name), name);
}

void TestAccessibility::describedPictures_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("sample panel") << QStringLiteral("pnl1") << QStringLiteral("underline");
    QTest::newRow("glyph") << QStringLiteral("lbl11") << QStringLiteral("character");
    QTest::newRow("glyph background button") << QStringLiteral("btn12") << QStringLiteral("white");
}

// The two drawings that say nothing in words are described.
void TestAccessibility::describedPictures()
{
    QFETCH(QString, control);
    QFETCH(QString, mentions);
    const QString description =
        accessibleText(this->control(QStringLiteral("main"), control), QAccessible::Description);
    QVERIFY2(description.contains(mentions, Qt::CaseInsensitive), qPrintable(description));
}

// Every control of both windows, including those the table leaves out: a
// name never carries an accelerator marker or a label's colon, and a control
// that takes the keyboard focus always has one.
void TestAccessibility::noNameKeepsMarkupOrAColon()
{
    for (QWidget *top : {static_cast<QWidget *>(m_form.get()), static_cast<QWidget *>(m_about.get())}) {
        QList<QWidget *> widgets = top->findChildren<QWidget *>();
        widgets.prepend(top);
        for (QWidget *widget : widgets) {
            // Scroll bars, viewports and the like belong to their control.
            if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
                continue;
            const QString name = accessibleText(widget, QAccessible::Name);
            const QByteArray where = widget->objectName().toUtf8() + " \"" + name.toUtf8() + '"';
            QVERIFY2(!name.contains(QLatin1Char('&')), where.constData());
            QVERIFY2(!name.trimmed().endsWith(QLatin1Char(':')), where.constData());
            if (widget->focusPolicy() != Qt::NoFocus)
                QVERIFY2(!name.isEmpty(), where.constData());
        }
    }
}

// What the user sees on a control is in its name, word for word, so that
// speech control can reach it by what it shows: a button's text (its hint where
// the text is a symbol such as "<"), a group's title, the label before a box.
void TestAccessibility::everyNameContainsTheVisibleLabel()
{
    const auto words = [](QString text) {
        text.remove(QLatin1Char('&'));
        text = text.trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        return text.trimmed();
    };
    const auto hasWords = [](const QString &text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
    };
    const auto verifyIn = [&](QWidget *control, const QString &label) {
        const QString name = accessibleText(control, QAccessible::Name);
        const QRegularExpression asWords(QStringLiteral("\\b") + QRegularExpression::escape(label)
                                             + QStringLiteral("\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(asWords.match(name).hasMatch(),
                 qPrintable(control->objectName() + QStringLiteral(": \"") + name + QStringLiteral("\" lacks \"")
                            + label + QLatin1Char('"')));
    };
    int checked = 0;
    for (QWidget *top : {static_cast<QWidget *>(m_form.get()), static_cast<QWidget *>(m_about.get())}) {
        for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
            if (button->objectName().startsWith(QLatin1String("qt_")))
                continue;
            const QString text = words(button->text());
            verifyIn(button, hasWords(text) ? text : button->toolTip());
            ++checked;
        }
        for (QGroupBox *group : top->findChildren<QGroupBox *>()) {
            verifyIn(group, words(group->title()));
            ++checked;
        }
    }
    const QList<QPair<QWidget *, QWidget *>> labelled = {
        {m_form->lbl9, m_form->edt3},
        {m_form->lbl10, m_form->edt4},
        {m_form->lbl6, m_form->trckbr1},
        {m_form->lbl8, m_form->edt2},
    };
    for (const auto &[label, control] : labelled) {
        verifyIn(label, words(static_cast<QLabel *>(label)->text()));
        verifyIn(control, words(static_cast<QLabel *>(label)->text()));
    }
    QVERIFY(checked > 15);
}

// Screen readers take a window's title from the object with a window role;
// Qt's own dialogs and menus keep the roles Qt gives them.
void TestAccessibility::windowsArePresentedAsWindows()
{
    const auto role = [](QWidget *widget) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        return iface ? iface->role() : QAccessible::NoRole;
    };
    QCOMPARE(role(m_form.get()), QAccessible::Window);
    QCOMPARE(role(m_about.get()), QAccessible::Window);
    QCOMPARE(role(m_form->pnl1), QAccessible::Client);
    QCOMPARE(role(m_form->pm1), QAccessible::PopupMenu);
    QColorDialog dialog;
    QCOMPARE(role(&dialog), QAccessible::Dialog);
}

void TestAccessibility::choosingAFontThroughAccessibility_data()
{
    QTest::addColumn<bool>("toggle");
    QTest::newRow("toggle action of a name") << true;
    QTest::newRow("select row of the list") << false;
}

// A screen reader's select or toggle on a name does what a click does: that
// one name is selected and shown everywhere. Toggling the shown name keeps it.
void TestAccessibility::choosingAFontThroughAccessibility()
{
    QFETCH(bool, toggle);
    QListWidget *list = m_form->lst1;
    QVERIFY(list->count() > 2);
    list->setCurrentRow(0);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
    QVERIFY(iface && iface->tableInterface());
    const auto choose = [&](int row) {
        if (toggle) {
            QAccessibleInterface *cell = iface->tableInterface()->cellAt(row, 0);
            QVERIFY(cell && cell->actionInterface());
            QVERIFY(cell->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        } else {
            iface->tableInterface()->selectRow(row);
        }
    };
    const auto shown = [&](int row) {
        const QString name = list->item(row)->text();
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(row)});
        QCOMPARE(list->currentRow(), row);
        QCOMPARE(m_form->edt4->text(), name);
        QVERIFY2(m_form->lbl3->caption().contains(name), qPrintable(m_form->lbl3->caption()));
    };
    for (int row : {1, 1, 2}) {
        choose(row);
        shown(row);
        if (QTest::currentTestFailed())
            return;
    }
}

ORVANE_TEST_MAIN(TestAccessibility, "Arial", "Trebuchet MS")

#include "tst_accessibility.moc"

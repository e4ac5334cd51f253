// SPDX-License-Identifier: MIT
#include "AccessibleWindows.h"
#include "FontResolver.h"
#include "Unit1.h"
#include "Unit2.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QColorDialog>
#include <QDBusVirtualObject>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <functional>
#include <memory>

using namespace orvane;

namespace {

// Reads through the accessible interface rather than the widget's own properties, so a test sees
// the text a screen reader gets. A widget with no interface gives an empty string, which then
// fails the caller's comparison instead of crashing.
QString accessibleText(QWidget *widget, QAccessible::Text which)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(which) : QString();
}

// Stands in for Qt's AT-SPI bridge: a D-Bus object on the GUI thread that is
// handed each call from a screen reader as a meta-call event, and makes it
// through the accessible interfaces.
class StandInBridge : public QDBusVirtualObject
{
public:
    // Both overrides are pure virtual in QDBusVirtualObject and have to exist. The object is not
    // registered on a bus here, so neither takes part in the tests.
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return false; }

    // Queues the callable and delivers it at once, so it runs as a meta-call event sent to a
    // QDBusVirtualObject and has finished when this returns. Callers rely on that second point:
    // their lambdas capture locals by reference and read the results on the next line.
    void call(std::function<void()> call)
    {
        // The queued connection has to be named: bridge and caller share a thread, so the default
        // connection would run the callable directly and no event would be posted.
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        // Limited to this receiver and event type, so other events posted to the application stay
        // in the queue and cannot change the state being tested.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
};

// For tests that act through the interface instead of reading a text. Qt's accessibility cache
// owns the result, so callers must not delete it.
QAccessibleInterface *accessible(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

// What a screen reader says for each control, read the way it reads them:
// through the widgets' accessibility interfaces.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test and cleanupTestCase() once after the last. A
    // slot ending in _data is not a test itself but fills the table for the slot of the same name.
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
    void heldOutOfUseByTheAboutWindow_data();
    void heldOutOfUseByTheAboutWindow();
    void heldOutOfUseByAModalDialog();

private:
    QWidget *control(const QString &window, const QString &name) const;

    // Both windows live for the whole run and are shared by the tests, so a test that acts on the
    // form first puts the parts it reads into a known state.
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<Taboutwin1> m_about;
};

// The font and the accessible window support are set up before either window exists, so both
// constructors run with them in place.
void TestAccessibility::initTestCase()
{
    resolveApplicationFont();
    installAccessibleWindows();
    m_form = std::make_unique<TForm1>();
    // The global is a plain pointer to the object that m_form owns. It is set before the second
    // window is built, so it is already valid while the Taboutwin1 constructor runs.
    Form1 = m_form.get();
    m_about = std::make_unique<Taboutwin1>();
    aboutwin1 = m_about.get();
}

// Takes the windows down in the reverse of the order they were built in, and clears each global so
// that it does not point to a destroyed window.
void TestAccessibility::cleanupTestCase()
{
    m_about.reset();
    aboutwin1 = nullptr;
    m_form.reset();
    Form1 = nullptr;
}

// Finds a widget by object name; a window value other than "main" means the About window. The
// result is null when nothing in that window has the name.
QWidget *TestAccessibility::control(const QString &window, const QString &name) const
{
    QWidget *top =
        window == QLatin1String("main") ? static_cast<QWidget *>(m_form.get()) : static_cast<QWidget *>(m_about.get());
    // findChild() searches descendants only, so the window's own name is compared first. "TForm1"
    // in "main" gives the form itself, while "lst1" goes on to the search.
    return top->objectName() == name ? top : top->findChild<QWidget *>(name);
}

// Each row pairs a control with the exact name it must report. The window is part of the key
// because object names repeat: btn1 is the About button in the main window and the Ok button in
// the other.
void TestAccessibility::controlNames_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // Builds the row's title from window and control, so a failure is reported as, for example,
    // "main lst1".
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
    row("main", "lbl11", "Enlarged character !");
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
    // The fetched variable "control" hides the method of the same name, so the call needs
    // "this->". The null check that follows reports a missing control by its object name instead
    // of as an empty accessible name.
    QWidget *widget = this->control(window, control);
    QVERIFY2(widget, qPrintable(control));
    QCOMPARE(accessibleText(widget, QAccessible::Name), name);
}

// Each row gives one word that the description has to mention, which leaves the rest of the
// wording free to change.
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
        // findChildren() leaves out the widget it is called on, so the window is added by hand to
        // have its own name checked too.
        widgets.prepend(top);
        for (QWidget *widget : widgets) {
            // Scroll bars, viewports and the like belong to their control.
            if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
                continue;
            const QString name = accessibleText(widget, QAccessible::Name);
            // Held in a named byte array so that the constData() pointers passed to the checks
            // below stay valid.
            const QByteArray where = widget->objectName().toUtf8() + " \"" + name.toUtf8() + '"';
            QVERIFY2(!name.contains(QLatin1Char('&')), where.constData());
            // Trimmed first, so that a colon followed by a space still counts as an ending colon.
            QVERIFY2(!name.trimmed().endsWith(QLatin1Char(':')), where.constData());
            // Controls that never take the focus, such as plain labels, may go without a name; the
            // two checks above still apply to them.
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
    // Reduces a caption to the words a user reads. "Sample &Text :" loses the marker, then the
    // colon, which leaves "Sample Text " with a space at the end; the second trim is there to
    // remove it.
    const auto words = [](QString text) {
        text.remove(QLatin1Char('&'));
        text = text.trimmed();
        if (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        return text.trimmed();
    };
    // Tells a caption with words from a bare symbol. "<" has no letter or digit and gives false,
    // as does an empty text, and the button's hint is used in its place.
    const auto hasWords = [](const QString &text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
    };
    // Looks for the label as whole words in any case: "Back" is found in "Back Color" but would
    // not be found in "Background". The label is escaped, so punctuation in it is matched
    // literally. A failed QVERIFY2 leaves only this lambda, so the remaining controls are still
    // checked and reported.
    const auto verifyIn = [&](QWidget *control, const QString &label) {
        const QString name = accessibleText(control, QAccessible::Name);
        const QRegularExpression asWords(QStringLiteral("\\b") + QRegularExpression::escape(label)
                                             + QStringLiteral("\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(asWords.match(name).hasMatch(),
                 qPrintable(control->objectName() + QStringLiteral(": \"") + name + QStringLiteral("\" lacks \"")
                            + label + QLatin1Char('"')));
    };
    // Counts the buttons and groups visited, so that the test cannot pass merely because the
    // searches found nothing. The label pairs further down are not counted.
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
    // Each label with the control it captions. The visible words must be in the names of both,
    // since a label and its box are separate accessible objects.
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
    // NoRole stands for a widget without an interface, so the comparison fails with a readable
    // value.
    const auto role = [](QWidget *widget) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        return iface ? iface->role() : QAccessible::NoRole;
    };
    QCOMPARE(role(m_form.get()), QAccessible::Window);
    QCOMPARE(role(m_about.get()), QAccessible::Window);
    // A panel inside the window keeps its ordinary role: only the two top-level forms are expected
    // to become windows.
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
    // The rows chosen below go up to 2, so at least three fonts are needed.
    QVERIFY(list->count() > 2);
    // Starts on a row that the first choice does not use, so that choosing row 1 is a real change.
    list->setCurrentRow(0);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
    QVERIFY(iface && iface->tableInterface());
    // Makes the choice in one of the two ways a screen reader has. The list is addressed as a
    // table with a single column, so a name is the cell at (row, 0). The toggle is looked up among
    // the offered actions first, because asking for an action that is not offered would go
    // unnoticed here.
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
    // Checks that the list, the font box and the caption of lbl3 agree on the font. The whole
    // selection is compared, so a second name left selected fails as well.
    const auto shown = [&](int row) {
        QVERIFY(list->item(row));
        const QString name = list->item(row)->text();
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem *>{list->item(row)});
        QCOMPARE(list->currentRow(), row);
        QCOMPARE(m_form->edt4->text(), name);
        QVERIFY2(m_form->lbl3->caption().contains(name), qPrintable(m_form->lbl3->caption()));
    };
    // The repeated 1 toggles a name that is already shown, where a plain toggle would deselect it.
    // The 2 then checks that the selection moves and leaves row 1.
    for (int row : {1, 1, 2}) {
        choose(row);
        shown(row);
        // A failed check inside the lambdas returns from the lambda only, so the loop has to stop
        // itself.
        if (QTest::currentTestFailed())
            return;
    }
}

// The row title is also the value the test compares to pick its action, so the two sets of strings
// must match exactly. A title without a branch would do nothing and fail the last check, which
// expects a change.
void TestAccessibility::heldOutOfUseByTheAboutWindow_data()
{
    QTest::addColumn<QString>("input");
    for (const char *input : {"press Next font", "insert into Sample Text", "set Sample Text",
                              "delete from Sample Text", "move the caret in Sample Text", "set the size slider",
                              "select a name", "toggle a name", "scroll the characters", "press the Settings tab"})
        QTest::newRow(input) << QString::fromLatin1(input);
}

// While the About window is shown the main window takes no input from a
// screen reader either, and says it is unavailable. Once the About window has
// closed, the same call does what it always does.
void TestAccessibility::heldOutOfUseByTheAboutWindow()
{
    QFETCH(QString, input);
    TForm1 &form = *m_form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // These starting values differ from what the inputs ask for, so an input that gets through is
    // visible: tab 1 against 0, row 1 against 2, scroll position 0 against 3, caret 2 against 5,
    // size 12 against 30.
    form.pgc1->setCurrentIndex(1);
    form.lst1->setCurrentRow(1);
    form.lst2->horizontalScrollBar()->setValue(0);
    form.edt2->setText(QStringLiteral("Sample"));
    form.edt2->setCursorPosition(2);
    form.trckbr1->setValue(12);

    StandInBridge bridge;
    int presses = 0;
    const QMetaObject::Connection counted =
        connect(form.btn3, &QAbstractButton::clicked, this, [&presses] { ++presses; });
    // Makes the row's one call through the bridge. It is used twice, once while the About window
    // is shown and once after it has closed, so both runs send the same input.
    const auto act = [&] {
        bridge.call([&] {
            if (input == QLatin1String("press Next font")) {
                accessible(form.btn3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            } else if (input == QLatin1String("insert into Sample Text")) {
                accessible(form.edt2)->editableTextInterface()->insertText(0, QStringLiteral("typed "));
            } else if (input == QLatin1String("set Sample Text")) {
                accessible(form.edt2)->setText(QAccessible::Value, QStringLiteral("typed"));
            } else if (input == QLatin1String("delete from Sample Text")) {
                // Takes out the first three characters, so "Sample" would become "ple".
                accessible(form.edt2)->editableTextInterface()->deleteText(0, 3);
            } else if (input == QLatin1String("move the caret in Sample Text")) {
                accessible(form.edt2)->textInterface()->setCursorPosition(5);
            } else if (input == QLatin1String("set the size slider")) {
                accessible(form.trckbr1)->valueInterface()->setCurrentValue(30);
            } else if (input == QLatin1String("select a name")) {
                accessible(form.lst1)->tableInterface()->selectRow(2);
            } else if (input == QLatin1String("toggle a name")) {
                QAccessibleInterface *cell = accessible(form.lst1)->tableInterface()->cellAt(2, 0);
                cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            } else if (input == QLatin1String("scroll the characters")) {
                accessible(form.lst2->horizontalScrollBar())->valueInterface()->setCurrentValue(3);
            } else if (input == QLatin1String("press the Settings tab")) {
                // The tab bar is an internal child of the page control; its first accessible child
                // is the tab at index 0.
                QAccessibleInterface *bar = accessible(form.pgc1->findChild<QTabBar *>());
                bar->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            }
        });
        // A press is a click a moment later.
        QTest::qWait(200);
    };
    // A snapshot of everything the inputs can change, as strings so that it compares in one step
    // and prints on failure. The press count is included so that a press registers even if the
    // font stays the same.
    const auto state = [&] {
        const QListWidgetItem *current = form.lst1->currentItem();
        return QStringList{current ? current->text() : QStringLiteral("(no current font)"),
                           QString::number(form.lst1->selectedItems().size()),
                           form.edt4->text(),
                           form.edt2->text(),
                           QString::number(form.edt2->cursorPosition()),
                           QString::number(form.trckbr1->value()),
                           form.edt1->text(),
                           QString::number(form.lst2->horizontalScrollBar()->value()),
                           QString::number(form.pgc1->currentIndex()),
                           QString::number(presses)};
    };
    const QStringList before = state();

    // What a screen reader is told of the window and its controls, asked as
    // it asks: through the bridge.
    const auto unavailable = [&] {
        // Filled in the order of the widgets below, which is the order of the expected lists: the
        // form, its Next font button, Sample Text box and font list, and last the About window's
        // Ok button.
        QList<bool> disabled;
        bridge.call([&] {
            for (QWidget *widget :
                 {static_cast<QWidget *>(&form), static_cast<QWidget *>(form.btn3), static_cast<QWidget *>(form.edt2),
                  static_cast<QWidget *>(form.lst1), static_cast<QWidget *>(m_about->btn1)})
                disabled.append(accessible(widget)->state().disabled);
        });
        return disabled;
    };

    form.btn1Click();
    QTRY_VERIFY(m_about->isVisible());
    // Calls meant for the About window still reach it.
    QCOMPARE(unavailable(), (QList<bool>{true, true, true, true, false}));
    act();
    QCOMPARE(state(), before);

    m_about->btn1Click();
    QCOMPARE(unavailable(), (QList<bool>{false, false, false, false, false}));
    // The second run shows that the call does have an effect. Without it, the unchanged state
    // above could come from an input that never works.
    act();
    QVERIFY2(state() != before, qPrintable(state().join(QLatin1Char('|'))));
    // The lambda refers to the local counter, but its context is the test object, which outlives
    // this function. Left connected, a later click would write to a dead variable.
    disconnect(counted);
    form.hide();
}

// Behind a modal dialog (save, colour, the key box) the main window takes no
// input from a screen reader either, while the dialog, a child of the main
// window like those, takes all of it.
void TestAccessibility::heldOutOfUseByAModalDialog()
{
    TForm1 &form = *m_form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.edt2->setText(QStringLiteral("Sample"));
    StandInBridge bridge;
    // Inserts at the front, so text that gets through shows up as a "typed " prefix.
    const auto type = [&](QLineEdit *edit) {
        bridge.call([&] { accessible(edit)->editableTextInterface()->insertText(0, QStringLiteral("typed ")); });
    };
    const auto disabled = [&](QWidget *widget) {
        bool answer = false;
        bridge.call([&] { answer = accessible(widget)->state().disabled; });
        return answer;
    };

    QDialog dialog(&form);
    // Owned by the dialog, which deletes it when it goes out of scope.
    auto *name = new QLineEdit(&dialog);
    // Set before show(), since a change of modality has no effect on a window that is already
    // visible.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The same insertion goes to both windows: the main window's box must keep its text, while the
    // dialog's box must take it.
    type(form.edt2);
    QCOMPARE(form.edt2->text(), QStringLiteral("Sample"));
    QVERIFY(disabled(form.edt2));
    type(name);
    QCOMPARE(name->text(), QStringLiteral("typed "));
    QVERIFY(!disabled(name));

    // Hiding the dialog ends its modality, so the main window must accept input again without the
    // dialog being destroyed.
    dialog.hide();
    QVERIFY(!disabled(form.edt2));
    type(form.edt2);
    QCOMPARE(form.edt2->text(), QStringLiteral("typed Sample"));
    form.hide();
}

ORVANE_TEST_MAIN(TestAccessibility, "Arial", "Trebuchet MS")

#include "tst_accessibility.moc"

// SPDX-License-Identifier: MIT
#include "FontResolver.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WholeControls.h"
#include "testsupport.h"

#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>

#include <memory>

using namespace orvane;

namespace {

// Shows both windows under each style that QStyleFactory offers and fails with the list of
// controls that controlsNotDrawnWhole() reports. The data method makes one row per style key; the
// test switches the style first and builds fresh windows under it. The style belongs to the whole
// application, so cleanup() puts the starting one back after each row, failed rows included.
QString names(const QList<QWidget *> &widgets)
{
    QStringList list;
    for (const QWidget *widget : widgets)
        list.append(widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                   : widget->objectName());
    return list.join(QLatin1String(", "));
}

} // namespace

// Every control of both windows is drawn whole under every Qt style installed
// here (the test command installs Adwaita's): within its place, and high
// enough for the frame its style draws.
class TestStyles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void controlsDrawnWhole_data();
    void controlsDrawnWhole();

private:
    QString m_desktopStyle;
};

void TestStyles::initTestCase()
{
    resolveApplicationFont();
    // Has to be read before the first row changes the style.
    m_desktopStyle = QApplication::style()->name();
}

void TestStyles::cleanup()
{
    QApplication::setStyle(m_desktopStyle);
}

void TestStyles::controlsDrawnWhole_data()
{
    QTest::addColumn<QString>("style");
    for (const QString &key : QStyleFactory::keys())
        QTest::newRow(qPrintable(key)) << key;
}

void TestStyles::controlsDrawnWhole()
{
    QFETCH(QString, style);
    QApplication::setStyle(style);
    // setStyle() keeps the current style when it can't create the one asked for, so without this
    // check a row could pass under the wrong style. Keys and style names may differ in case.
    QCOMPARE(QApplication::style()->name().toLower(), style.toLower());
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    auto about = std::make_unique<Taboutwin1>();
    aboutwin1 = about.get();
    form->show();
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(QTest::qWaitForWindowExposed(about.get()));
    for (int page = 0; page < form->pgc1->count(); ++page) {
        form->pgc1->setCurrentIndex(page);
        // Layout work raised by the page change is posted, so it must run before the controls are
        // measured.
        QCoreApplication::processEvents();
        const QList<QWidget *> main = controlsNotDrawnWhole(form.get());
        QVERIFY2(main.isEmpty(), qPrintable(form->pgc1->tabText(page) + QStringLiteral(": ") + names(main)));
    }
    const QList<QWidget *> aboutControls = controlsNotDrawnWhole(about.get());
    QVERIFY2(aboutControls.isEmpty(), qPrintable(names(aboutControls)));
    about.reset();
    aboutwin1 = nullptr;
    form.reset();
    Form1 = nullptr;
}

ORVANE_TEST_MAIN(TestStyles, "Arial", "Trebuchet MS")

#include "tst_styles.moc"

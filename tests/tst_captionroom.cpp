// SPDX-License-Identifier: MIT
#include "FontResolver.h"
#include "Unit1.h"
#include "Unit2.h"
#include "testsupport.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

// Where no family with the metrics of the layout's caption face is installed,
// its stand-in is a wider face (here the pool's, two fifths wider than the twin
// family). Every caption in the windows' font must still have its room: a
// label ends before the control to its right, a button's caption fits in it.
class TestCaptionRoom : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyCaptionHasItsRoom_data();
    void everyCaptionHasItsRoom();
    void sampleTextCaptionIsWholeBesideItsBox();

private:
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<Taboutwin1> m_about;
};

void TestCaptionRoom::initTestCase()
{
    orvane::resolveApplicationFont();
    m_form = std::make_unique<TForm1>();
    Form1 = m_form.get();
    m_about = std::make_unique<Taboutwin1>();
    aboutwin1 = m_about.get();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestCaptionRoom::cleanupTestCase()
{
    m_about.reset();
    aboutwin1 = nullptr;
    m_form.reset();
    Form1 = nullptr;
}

void TestCaptionRoom::everyCaptionHasItsRoom_data()
{
    QTest::addColumn<QWidget *>("window");
    QTest::newRow("main") << static_cast<QWidget *>(m_form.get());
    QTest::newRow("about") << static_cast<QWidget *>(m_about.get());
}

void TestCaptionRoom::everyCaptionHasItsRoom()
{
    QFETCH(QWidget *, window);
    // The layout's texts, as they stand before the windows fill them in.
    int labels = 0;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (label->font() != window->font() || label->text().isEmpty() || label->window() != window)
            continue;
        const int end = label->x() + label->fontMetrics().size(Qt::TextShowMnemonic, label->text()).width();
        for (const QObject *child : label->parentWidget()->children()) {
            const auto *next = qobject_cast<const QWidget *>(child);
            if (!next || next == label || next->x() <= label->x() || next->isWindow())
                continue;
            if (next->geometry().top() < label->geometry().bottom() && next->geometry().bottom() > label->y())
                QVERIFY2(end <= next->x(),
                         qPrintable(label->objectName() + QStringLiteral(" runs under ") + next->objectName()));
        }
        ++labels;
    }
    for (const QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->font() != window->font() || button->text().isEmpty() || button->window() != window)
            continue;
        QStyleOptionButton option;
        option.initFrom(button);
        const int margins = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        QVERIFY2(button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() + margins <= button->width(),
                 qPrintable(button->objectName()));
    }
    QVERIFY(labels > 0);
}

// The caption that ran under its box: "Sample &Text :" at 8,64 beside the box at 80,64.
void TestCaptionRoom::sampleTextCaptionIsWholeBesideItsBox()
{
    const QFontMetrics metrics = m_form->lbl8->fontMetrics();
    QCOMPARE(m_form->lbl8->pos(), QPoint(8, 64));
    QVERIFY(m_form->lbl8->x() + metrics.horizontalAdvance(QStringLiteral("Sample Text :")) <= m_form->edt2->x());
    QVERIFY(m_form->lbl8->geometry().right() < m_form->edt2->x());
    // Still a caption one can read.
    QVERIFY(QFontInfo(m_form->lbl8->font()).pixelSize() >= 8);
}

ORVANE_TEST_MAIN(TestCaptionRoom, "Echo Serif", "Trebuchet MS")

#include "tst_captionroom.moc"

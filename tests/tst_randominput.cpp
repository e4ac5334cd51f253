// SPDX-License-Identifier: MIT
// Bounded random input, from a fixed seed so that a failure comes back on the
// next run: the integer reading, the catalogue build and the position box of
// the main window, each held against the plain versions in support/reference.h.
#include "FontCatalogue.h"
#include "FontResolver.h"
#include "ProcessEnd.h"
#include "TextFormats.h"
#include "Unit1.h"
#include "reference.h"
#include "steadyform.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace orvane;

namespace {

constexpr quint32 seed = 0x0e5a11ce;

// Pieces that sit near the edges of the reading: signs, hexadecimal marks,
// the limits of 32 bits, digits from other scripts, spaces other than U+0020.
const QStringList numberPieces = {
    QStringLiteral(" "),          QStringLiteral("  "),          QStringLiteral("-"),
    QStringLiteral("+"),          QStringLiteral("$"),           QStringLiteral("x"),
    QStringLiteral("X"),          QStringLiteral("0x"),          QStringLiteral("0X"),
    QStringLiteral("0"),          QStringLiteral("00000000000"), QStringLiteral("2147483647"),
    QStringLiteral("2147483648"), QStringLiteral("7fffffff"),    QStringLiteral("80000000"),
    QStringLiteral("FFFFFFFF"),   QStringLiteral("1"),           QStringLiteral("9"),
    QStringLiteral("a"),          QStringLiteral("F"),           QStringLiteral("g"),
    QStringLiteral("\t"),         QStringLiteral("\u00a0"),      QStringLiteral("\u0663"),
    QStringLiteral("\uff11"),     QString(QChar(u'\0')),         QString(QChar(0xd800)),
    QStringLiteral("e"),          QStringLiteral("."),           QStringLiteral(","),
};

QString randomNumberText(QRandomGenerator &random)
{
    QString text;
    const int pieces = random.bounded(7);
    for (int i = 0; i < pieces; ++i) {
        if (random.bounded(3) == 0)
            text += QChar(char16_t(u'0' + random.bounded(10)));
        else
            text += numberPieces.at(random.bounded(numberPieces.size()));
    }
    return text;
}

// Names as font folders hold them: case variants, composed and decomposed
// accents, punctuation, control characters, right-to-left letters. Never an
// empty name: fontconfigFamilies() drops those, and Qt's collator orders ""
// differently in compare() and in sort keys.
const QStringList namePieces = {
    QStringLiteral("arial"),
    QStringLiteral("Arial"),
    QStringLiteral("ARIAL"),
    QStringLiteral("Default"),
    QStringLiteral("default"),
    QStringLiteral("Z\u00fcrich"),
    QStringLiteral("Zu\u0308rich"),
    QStringLiteral("zurich"),
    QStringLiteral("@Vertical"),
    QStringLiteral("@vertical"),
    QStringLiteral(" "),
    QStringLiteral("-"),
    QStringLiteral("1"),
    QStringLiteral("10"),
    QStringLiteral("9"),
    QStringLiteral("\t"),
    QStringLiteral("\r\n"),
    QStringLiteral("\u05e9\u05dc"),
    QStringLiteral("\u0627\u0644"),
    QStringLiteral("e\u0301"),
    QStringLiteral("\u00e9"),
    QStringLiteral("E"),
    QStringLiteral("\u00df"),
    QStringLiteral("ss"),
    QStringLiteral("\u4e2d"),
    QStringLiteral("\x02"),
};

QStringList randomReportedNames(QRandomGenerator &random)
{
    QStringList names;
    const int count = random.bounded(13);
    for (int i = 0; i < count; ++i) {
        // Fairly often the same name again, or the same one in another case:
        // that is what the de-duplication is for.
        if (!names.isEmpty() && random.bounded(4) == 0) {
            const QString &previous = names.last();
            names.append(random.bounded(2) ? previous.toUpper() : previous);
            continue;
        }
        QString name;
        const int pieces = 1 + random.bounded(3);
        for (int p = 0; p < pieces; ++p)
            name += namePieces.at(random.bounded(namePieces.size()));
        names.append(name);
    }
    return names;
}

} // namespace

class TestRandomInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void integerReadingAgreesWithTheReference();
    void catalogueBuildAgreesWithTheReference();
    void positionBoxTakesAnyText();
};

void TestRandomInput::initTestCase()
{
    resolveApplicationFont();
    setProcessEndHook([](int) {});
}

void TestRandomInput::cleanupTestCase()
{
    setProcessEndHook({});
}

void TestRandomInput::integerReadingAgreesWithTheReference()
{
    QRandomGenerator random(seed);
    int accepted = 0;
    for (int i = 0; i < 100000; ++i) {
        const QString text = randomNumberText(random);
        qint32 value = 12345;
        const bool ok = tryStrToInt(text, &value);
        const std::optional<qint32> expected = reference::strToInt(text);
        if (ok != expected.has_value() || (ok && value != *expected) || (!ok && value != 12345)
            || strToIntDef(text, -7) != expected.value_or(-7)) {
            QFAIL(qPrintable(QStringLiteral("input %1 \"%2\" (%3): read %4 %5, expected %6 %7")
                                 .arg(i)
                                 .arg(text, QString::fromLatin1(text.toUtf8().toHex(' ')))
                                 .arg(ok)
                                 .arg(value)
                                 .arg(expected.has_value())
                                 .arg(expected.value_or(0))));
        }
        accepted += ok;
    }
    // Both sides of the reading got a fair share of the inputs.
    QVERIFY2(accepted > 10000 && accepted < 90000, qPrintable(QString::number(accepted)));
}

void TestRandomInput::catalogueBuildAgreesWithTheReference()
{
    const QCollator collator = FontCatalogue::defaultCollator();
    QRandomGenerator random(seed + 1);
    for (int i = 0; i < 100000; ++i) {
        const QStringList reported = randomReportedNames(random);
        const QStringList built = FontCatalogue::build(reported, collator);
        const QStringList expected = reference::catalogue(reported, collator);
        if (built != expected) {
            QFAIL(qPrintable(QStringLiteral("input %1 [%2]: built [%3], expected [%4]")
                                 .arg(i)
                                 .arg(reported.join(u'|'), built.join(u'|'), expected.join(u'|'))));
        }
    }
}

void TestRandomInput::positionBoxTakesAnyText()
{
    auto form = orvane::test::makeSteadyForm();
    const int count = form->lst1->count();
    QVERIFY(count > 2);

    QRandomGenerator random(seed + 2);
    for (int i = 0; i < 5000; ++i) {
        // Small numbers often, so that most of the rows get chosen too.
        const QString text =
            random.bounded(2) ? QString::number(random.bounded(-2, count + 3)) : randomNumberText(random);
        const int before = form->lst1->currentRow();
        form->edt3->setText(text);
        form->btn5Click();
        const qint64 wanted = qint64(reference::strToInt(text).value_or(1)) - 1;
        const bool moves = text != QLatin1String("0") && wanted >= 0 && wanted < count;
        const int expected = moves ? int(wanted) : before;
        QVERIFY2(
            form->lst1->currentRow() == expected,
            qPrintable(
                QStringLiteral("\"%1\": row %2, expected %3").arg(text).arg(form->lst1->currentRow()).arg(expected)));
        if (moves)
            QCOMPARE(form->edt4->text(), form->lst1->item(expected)->text());
    }
}

ORVANE_TEST_MAIN(TestRandomInput)

#include "tst_randominput.moc"

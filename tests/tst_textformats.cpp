// SPDX-License-Identifier: MIT
#include "TextFormats.h"

#include <QLocale>
#include <QTest>
#include <QTime>

#include <cerrno>
#include <cstring>

using namespace orvane;

// Checks the conversions between text and numbers, the long time texts and the wording of error
// messages against fixed tables. Qt Test runs a test once for each row of the _data method that
// shares its name, and the test fetches the columns by the names given there. Rows share no state,
// and the time tests pass their locale in, so the results don't hang on the session's settings.
class TestTextFormats : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void strToInt_data();
    void strToInt();
    void strToIntDefKeepsFallback();
    void formatRoundedOrBlank_data();
    void formatRoundedOrBlank();
    void longTimeFormat_data();
    void longTimeFormat();
    void formatLongTime_data();
    void formatLongTime();
    void errorBoxStop_data();
    void errorBoxStop();
    void createMessage_data();
    void createMessage();
};

// The accepted form is leading spaces, at most one sign, an optional hex prefix ($, x, X, 0x or
// 0X) and then at least one digit up to the end of the text. The value must fit a signed 32-bit
// integer.
void TestTextFormats::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    QTest::newRow("decimal") << "42" << true << 42;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("leading zeros") << "00" << true << 0;
    QTest::newRow("minus zero") << "-0" << true << 0;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("minus") << "-7" << true << -7;
    QTest::newRow("leading spaces") << "   12" << true << 12;
    QTest::newRow("spaces before sign") << "  -12" << true << -12;
    QTest::newRow("dollar hex") << "$1F" << true << 31;
    QTest::newRow("x hex lower") << "x1f" << true << 31;
    QTest::newRow("X hex upper") << "X1F" << true << 31;
    QTest::newRow("0x hex") << "0x1F" << true << 31;
    QTest::newRow("0X hex") << "0X1f" << true << 31;
    // The sign comes before the prefix: $10 is 16, then negated.
    QTest::newRow("negative hex") << "-$10" << true << -16;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 alone doesn't fit an int.
    QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("max hex") << "$7FFFFFFF" << true << 2147483647;
    // The magnitude 80000000 hex is 2147483648, which fits only with the minus sign; "hex past
    // max" below is the same number without it.
    QTest::newRow("min hex") << "-$80000000" << true << int(-2147483647 - 1);
    // Leading zeros must not count towards overflow, so the length of the text can't decide the
    // range.
    QTest::newRow("many leading zeros then max") << "000000000002147483647" << true << 2147483647;

    // From here on the text is refused. The 0 in the value column is only a filler, which
    // strToInt() doesn't compare.
    QTest::newRow("past max") << "2147483648" << false << 0;
    QTest::newRow("past min") << "-2147483649" << false << 0;
    QTest::newRow("hex past max") << "$80000000" << false << 0;
    // Hex digits are a magnitude and not a bit pattern: this is 4294967295, not -1.
    QTest::newRow("hex all ones") << "$FFFFFFFF" << false << 0;
    // Overflows a 64-bit accumulator too, so a range check made only after the last digit could
    // see a wrapped value.
    QTest::newRow("far past 64 bits") << "99999999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("spaces only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("dollar only") << "$" << false << 0;
    QTest::newRow("0x only") << "0x" << false << 0;
    QTest::newRow("x only") << "x" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("hex digit without prefix") << "1F" << false << 0;
    QTest::newRow("trailing space") << "12 " << false << 0;
    QTest::newRow("embedded space") << "1 2" << false << 0;
    QTest::newRow("space after sign") << "- 5" << false << 0;
    QTest::newRow("double sign") << "--5" << false << 0;
    // Only the space character is skipped in front, not other white space.
    QTest::newRow("leading tab") << "\t5" << false << 0;
    QTest::newRow("decimal point") << "1.5" << false << 0;
    QTest::newRow("hex letter past f") << "$1G" << false << 0;
    QTest::newRow("double prefix") << "$0x1" << false << 0;
    // QChar::isDigit() accepts this digit and the fullwidth one below, so a parser that relied on
    // it would fail these two rows.
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0661)) << false << 0;
    QTest::newRow("fullwidth digit") << QString(QChar(0xFF11)) << false << 0;
}

void TestTextFormats::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);

    // A marker that no row expects: finding it again after a refused text proves that the output
    // was left untouched.
    qint32 parsed = -999;
    QCOMPARE(tryStrToInt(text, &parsed), valid);
    QCOMPARE(parsed, valid ? value : -999);
    QCOMPARE(strToIntDef(text, 1), valid ? value : 1);
}

void TestTextFormats::strToIntDefKeepsFallback()
{
    QCOMPARE(strToIntDef(QStringLiteral("x"), -5), -5);
    // A parsed -1 is a result like any other and must not be taken for a failure, which would give
    // 1.
    QCOMPARE(strToIntDef(QStringLiteral("-1"), 1), -1);
}

// Values are rounded to the nearest whole number, halves away from zero, and a result of zero
// gives an empty text.
void TestTextFormats::formatRoundedOrBlank_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0 << "";
    // The largest double below 0.5. Adding 0.5 and cutting off the fraction would give 1, because
    // the sum itself rounds up to 1.0.
    QTest::newRow("just below half") << 0.49999999999999994 << "";
    QTest::newRow("0.4") << 0.4 << "";
    QTest::newRow("0.5") << 0.5 << "1";
    QTest::newRow("1.49") << 1.49 << "1";
    // Tells the rounding rules apart: half to even would give 2 here, while 3.5 gives 4 under
    // both.
    QTest::newRow("2.5") << 2.5 << "3";
    QTest::newRow("3.5") << 3.5 << "4";
    QTest::newRow("1234.5 no grouping") << 1234.5 << "1235";
    // Blank, and not "-0".
    QTest::newRow("-0.4") << -0.4 << "";
    // Away from zero again; floor(value + 0.5) would give -2.
    QTest::newRow("-2.5") << -2.5 << "-3";
    // 17 TiB of address space in MB, and the largest byte count there is.
    QTest::newRow("17 TiB in MB") << 17.0 * 1024 * 1024 << "17825792";
    // As a double the literal is exactly 2^64, and dividing by 2^20 leaves 2^44, far past 32 bits.
    QTest::newRow("2^64 bytes in MB") << 18446744073709551615.0 / 1024 / 1024 << "17592186044416";
    QTest::newRow("2^60") << 1152921504606846976.0 << "1152921504606846976";
    QTest::newRow("nan") << qQNaN() << "";
}

void TestTextFormats::formatRoundedOrBlank()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // Qualified because the test method of the same name hides the function inside this class. The
    // two time tests do the same.
    QCOMPARE(orvane::formatRoundedOrBlank(value), text);
}

// The expected formats keep the locale's hour field and the place of its AM/PM designator, give
// minutes and seconds two digits, and drop words and the time zone.
void TestTextFormats::longTimeFormat_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");

    QTest::newRow("en_US") << "en_US"
                           << "h:mm:ss AP";
    QTest::newRow("de_DE") << "de_DE"
                           << "HH:mm:ss";
    // Qt's own long formats: "AP h시 m분 s초 t", "Bh:mm:ss [t]", "H นาฬิกา mm นาที ss วินาที t".
    QTest::newRow("ko_KR designator first") << "ko_KR"
                                            << "AP h:mm:ss";
    QTest::newRow("zh_TW day period first") << "zh_TW"
                                            << "AP h:mm:ss";
    QTest::newRow("th_TH words between fields") << "th_TH"
                                                << "H:mm:ss";
    QTest::newRow("zh_CN zone first") << "zh_CN"
                                      << "HH:mm:ss";
    // A separator used between both pairs of fields is kept. Where the two differ or are words, as
    // in the next two rows, colons take their place.
    QTest::newRow("fi_FI dot separator") << "fi_FI"
                                         << "H.mm.ss";
    QTest::newRow("fr_CH mixed separators") << "fr_CH"
                                            << "HH:mm:ss";
    QTest::newRow("fr_CA words only") << "fr_CA"
                                      << "HH:mm:ss";
    QTest::newRow("kn_IN 12h leading zero") << "kn_IN"
                                            << "hh:mm:ss AP";
    QTest::newRow("bg_BG suffix word") << "bg_BG"
                                       << "H:mm:ss";
    QTest::newRow("sq_AL comma before zone") << "sq_AL"
                                             << "h:mm:ss AP";
    QTest::newRow("C") << "C"
                       << "HH:mm:ss";
}

void TestTextFormats::longTimeFormat()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QCOMPARE(orvane::longTimeFormat(QLocale(locale)), format);
}

void TestTextFormats::formatLongTime_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");

    const QTime afternoon(15, 4, 5);
    QTest::newRow("en_US afternoon") << "en_US" << afternoon << "3:04:05 PM";
    // On the 12-hour clock hour 0 is written as 12 AM and hour 12 as 12 PM, while 15 becomes 3.
    QTest::newRow("en_US midnight") << "en_US" << QTime(0, 0, 0) << "12:00:00 AM";
    QTest::newRow("en_US noon") << "en_US" << QTime(12, 0, 9) << "12:00:09 PM";
    QTest::newRow("en_US last second") << "en_US" << QTime(23, 59, 59) << "11:59:59 PM";
    QTest::newRow("de_DE") << "de_DE" << afternoon << "15:04:05";
    QTest::newRow("de_DE morning zero") << "de_DE" << QTime(9, 5, 7) << "09:05:07";
    QTest::newRow("fi_FI") << "fi_FI" << QTime(9, 5, 7) << "9.05.07";
    QTest::newRow("ko_KR") << "ko_KR" << afternoon << QString::fromUtf8("오후 3:04:05");
    QTest::newRow("ko_KR morning") << "ko_KR" << QTime(9, 5, 7) << QString::fromUtf8("오전 9:05:07");
    QTest::newRow("kn_IN") << "kn_IN" << afternoon << QString::fromUtf8("03:04:05 ಅಪರಾಹ್ನ");
    // The designator as the locale writes it, digits always ASCII.
    QTest::newRow("en_AU lower case") << "en_AU" << afternoon << "3:04:05 pm";
    QTest::newRow("ar_EG ascii digits") << "ar_EG" << afternoon << QString::fromUtf8("3:04:05 م");
    // A default-constructed QTime is invalid and gives an empty text, not midnight.
    QTest::newRow("invalid time") << "en_US" << QTime() << "";
}

void TestTextFormats::formatLongTime()
{
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QCOMPARE(orvane::formatLongTime(time, QLocale(locale)), text);
}

// A full stop is added only when the last character sorts after '.' (U+002E). The closing
// parenthesis (U+0029), the quote (U+0022) and the space (U+0020) sort before it and stay as they
// are; '/' (U+002F), digits and letters get the stop.
void TestTextFormats::errorBoxStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter") << "abc"
                            << "abc.";
    QTest::newRow("closing parenthesis") << "x)"
                                         << "x)";
    QTest::newRow("full stop") << "done."
                               << "done.";
    QTest::newRow("quote sorts before") << "say \"hi\""
                                        << "say \"hi\"";
    QTest::newRow("digit sorts after") << "code 5"
                                       << "code 5.";
    QTest::newRow("slash sorts after") << "a/"
                                       << "a/.";
    QTest::newRow("trailing space") << "abc "
                                    << "abc ";
    QTest::newRow("non-ascii letter") << QString::fromUtf8("Fehler ä") << QString::fromUtf8("Fehler ä.");
    // There is no last character to compare, so nothing is added.
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextFormats::errorBoxStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(withErrorBoxStop(message), shown);
}

void TestTextFormats::createMessage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");

    const QString path = QStringLiteral("/home/u/locked/Fonts.txt");
    const QString prefix = QStringLiteral("Cannot create file \"/home/u/locked/Fonts.txt\". ");
    // The wording is taken from the C library at run time, since it can differ with the system and
    // its language.
    QTest::newRow("strerror EACCES") << path << QString::fromLocal8Bit(std::strerror(EACCES))
                                     << prefix + QString::fromLocal8Bit(std::strerror(EACCES));
    QTest::newRow("stop and line break") << path << "Access is denied.\r\n" << prefix + "Access is denied";
    // Stops, spaces and line breaks are stripped from the end in whatever order they come, until
    // another character is reached.
    QTest::newRow("mixed tail") << path << "No space left . \n. " << prefix + "No space left";
    QTest::newRow("inner stops kept") << path << "Bad file. Try again." << prefix + "Bad file. Try again";
    // With chained QString::arg() calls the %1 inside the path would itself be replaced by the
    // description.
    QTest::newRow("percent in path") << "/tmp/%1 %2.txt"
                                     << "Denied"
                                     << "Cannot create file \"/tmp/%1 %2.txt\". Denied";
}

void TestTextFormats::createMessage()
{
    QFETCH(QString, path);
    QFETCH(QString, description);
    QFETCH(QString, message);
    QCOMPARE(cannotCreateFileMessage(path, description), message);
    // The error box then adds its full stop after the last word.
    QCOMPARE(withErrorBoxStop(cannotCreateFileMessage(path, description)), message + u'.');
}

// Text functions alone are tested, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestTextFormats)
#include "tst_textformats.moc"

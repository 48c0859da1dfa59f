// Text-to-number conversions as the settings and the time dialog use them,
// and the time of day of the wall clock.

#include "testrun.h"

#include "convert.h"
#include "exception.h"
#include "timeofday.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// The message of the EConvertError that `convert` throws; a null string when
// it throws nothing.
template <typename Convert> QString conversionError(Convert convert)
{
    try {
        convert();
    } catch (const EConvertError &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

} // namespace

class TestConvert : public TestCase
{
    Q_OBJECT

private slots:
    void strToIntAccepts_data();
    void strToIntAccepts();
    void strToIntRefuses_data();
    void strToIntRefuses();
    void halfWidthDigits_data();
    void halfWidthDigits();
    void longTextIsQuotedByItsStartAndLength_data();
    void longTextIsQuotedByItsStartAndLength();
    void strToFloatAccepts_data();
    void strToFloatAccepts();
    void strToFloatRefuses_data();
    void strToFloatRefuses();
    void truncToLow32_data();
    void truncToLow32();
    void timeToStrInSystemLocale_data();
    void timeToStrInSystemLocale();
    void timeToStrDropsTimeZone_data();
    void timeToStrDropsTimeZone();
    void shorterClockForms_data();
    void shorterClockForms();
};

void TestConvert::strToIntAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("plain digits") << "600" << 600;
    QTest::newRow("plus sign") << "+5" << 5;
    QTest::newRow("minus sign") << "-7" << -7;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("highest 32-bit value") << "2147483647" << 2147483647;
    QTest::newRow("lowest 32-bit value") << "-2147483648" << std::numeric_limits<int>::min();
    QTest::newRow("many leading zeros before the highest value") << "000000000002147483647" << 2147483647;
}

void TestConvert::strToIntAccepts()
{
    QFETCH(QString, text);
    QFETCH(int, expected);

    QCOMPARE(StrToInt(text), expected);
    QCOMPARE(StrToIntDef(text, 600), expected);
}

void TestConvert::strToIntRefuses_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("leading blank") << " 30";
    QTest::newRow("trailing blank") << "30 ";
    QTest::newRow("hex") << "0x10";
    QTest::newRow("hex with dollar") << "$10";
    QTest::newRow("exponent") << "1e2";
    QTest::newRow("decimal point") << "3.0";
    QTest::newRow("one above the highest") << "2147483648";
    QTest::newRow("one below the lowest") << "-2147483649";
    QTest::newRow("far beyond the range") << "99999999999999999999";
    QTest::newRow("sign alone") << "-";
    QTest::newRow("two signs") << "+-5";
    QTest::newRow("letters") << "abc";
    QTest::newRow("word true") << "true";
    QTest::newRow("unit after the number") << "600秒";
    QTest::newRow("full-width digits") << "６００";
    QTest::newRow("Arabic-Indic digits") << "٦٠٠";
    QTest::newRow("60 digits, quoted whole") << QString(60, u'9');
}

void TestConvert::strToIntRefuses()
{
    QFETCH(QString, text);

    QCOMPARE(conversionError([&] { StrToInt(text); }), QStringLiteral("\"%1\" 不是有效的整数").arg(text));
    QCOMPARE(StrToIntDef(text, 600), 600);
}

void TestConvert::halfWidthDigits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    // clang-format off
    QTest::newRow("full-width digits")       << QStringLiteral("３０")         << QStringLiteral("30");
    QTest::newRow("all ten and both signs")  << QStringLiteral("－＋０１２３４５６７８９") << QStringLiteral("-+0123456789");
    QTest::newRow("mixed with ASCII")        << QStringLiteral("2０0")         << QStringLiteral("200");
    QTest::newRow("other full-width forms")  << QStringLiteral("３．５ｓ")      << QStringLiteral("3．5ｓ");
    QTest::newRow("other scripts' digits")   << QStringLiteral("٣٠")           << QStringLiteral("٣٠");
    QTest::newRow("ASCII")                   << QStringLiteral("3000")         << QStringLiteral("3000");
    QTest::newRow("empty")                   << QString()         << QString();
    // clang-format on
}

// Only the full-width forms of the digits and signs change; the rest stays,
// for the drill start to report as typed.
void TestConvert::halfWidthDigits()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(HalfWidthDigits(typed), stored);
}

void TestConvert::longTextIsQuotedByItsStartAndLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("61 letters") << QString(61, u'z') << QStringLiteral("\"%1…\" (共 61 个字符)").arg(QString(40, u'z'));
    QTest::newRow("a million letters") << QString(1000000, u'x')
                                       << QStringLiteral("\"%1…\" (共 1000000 个字符)").arg(QString(40, u'x'));
    // Not cut inside a character outside the BMP.
    QTest::newRow("emoji across the cut") << QString(39, u'1') + QStringLiteral("😀") + QString(30, u'2')
                                          << QStringLiteral("\"%1…\" (共 71 个字符)").arg(QString(39, u'1'));
}

void TestConvert::longTextIsQuotedByItsStartAndLength()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);

    QCOMPARE(conversionError([&] { StrToInt(text); }), quoted + QStringLiteral(" 不是有效的整数"));
    QCOMPARE(conversionError([&] { StrToFloat(text); }), quoted + QStringLiteral(" 不是有效的数字"));
}

void TestConvert::strToFloatAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("whole number") << "300" << 300.0;
    QTest::newRow("fraction") << "300.9" << 300.9;
    QTest::newRow("exponent") << "1e2" << 100.0;
    QTest::newRow("capital exponent with sign") << "1E+2" << 100.0;
    QTest::newRow("negative exponent") << "25e-1" << 2.5;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("point last") << "5." << 5.0;
    QTest::newRow("negative fraction") << "-0.5" << -0.5;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("minus one") << "-1" << -1.0;
    QTest::newRow("largest double") << "1.7976931348623157e308" << std::numeric_limits<double>::max();
    QTest::newRow("smallest subnormal") << "5e-324" << std::numeric_limits<double>::denorm_min();
    QTest::newRow("too small for a double becomes zero") << "1e-400" << 0.0;
    QTest::newRow("zero with a huge exponent") << "0e999999999999" << 0.0;
}

void TestConvert::strToFloatAccepts()
{
    QFETCH(QString, text);
    QFETCH(double, expected);

    const double result = StrToFloat(text);
    // Exact, not the fuzzy comparison QCOMPARE makes for doubles.
    QVERIFY2(result == expected && std::signbit(result) == std::signbit(expected),
             qPrintable(QString::number(result, 'g', 17)));
}

void TestConvert::strToFloatRefuses_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    QTest::newRow("leading blank") << " 1";
    QTest::newRow("trailing blank") << "1 ";
    QTest::newRow("inf") << "inf";
    QTest::newRow("minus infinity") << "-infinity";
    QTest::newRow("nan") << "nan";
    QTest::newRow("too large for a double") << "1e400";
    QTest::newRow("too large negative") << "-1.8e308";
    QTest::newRow("point alone") << ".";
    QTest::newRow("exponent without mantissa") << "e5";
    QTest::newRow("exponent without digits") << "1e+";
    QTest::newRow("hex") << "0x10";
    QTest::newRow("comma as decimal point") << "1,5";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("two signs") << "--1";
    QTest::newRow("unit after the number") << "300秒";
    QTest::newRow("full-width digits") << "３００";
}

void TestConvert::strToFloatRefuses()
{
    QFETCH(QString, text);

    QCOMPARE(conversionError([&] { StrToFloat(text); }), QStringLiteral("\"%1\" 不是有效的数字").arg(text));
}

void TestConvert::truncToLow32_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<uint>("expected");

    QTest::newRow("fraction dropped") << 300.9 << 300u;
    QTest::newRow("exponent text value") << 1e2 << 100u;
    QTest::newRow("negative fraction toward zero") << -0.5 << 0u;
    QTest::newRow("minus one wraps") << -1.0 << 4294967295u;
    QTest::newRow("above 32 bits keeps the low word") << 4294967301.0 << 5u;
    QTest::newRow("below minus 2^32 keeps the low word") << -4294967297.0 << 4294967295u;
    QTest::newRow("largest double below 2^63") << 9223372036854774784.0 << 4294966272u;
    QTest::newRow("2^63 is beyond 64 bits") << 9223372036854775808.0 << 0u;
    QTest::newRow("1e30 is beyond 64 bits") << 1e30 << 0u;
    QTest::newRow("far negative") << -1e30 << 0u;
    QTest::newRow("nan") << std::nan("") << 0u;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0u;
}

void TestConvert::truncToLow32()
{
    QFETCH(double, value);
    QFETCH(uint, expected);

    QCOMPARE(TruncToLow32(value), expected);
}

void TestConvert::timeToStrInSystemLocale_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    // The tests run with LC_ALL=C.UTF-8 (under Wine en_GB.UTF-8, which writes times alike).
    QTest::newRow("afternoon") << QTime(14, 5, 9) << "14:05:09";
    QTest::newRow("midnight") << QTime(0, 0, 0) << "00:00:00";
    QTest::newRow("last second of the day") << QTime(23, 59, 59, 999) << "23:59:59";
}

void TestConvert::timeToStrInSystemLocale()
{
    QFETCH(QTime, time);
    QFETCH(QString, expected);

    QCOMPARE(TimeToStr(time), expected);
}

void TestConvert::timeToStrDropsTimeZone_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("zone after the time")              << QLocale(QLocale::English, QLocale::UnitedStates)    << "2:05:09 PM";
    QTest::newRow("zone before the time")             << QLocale(QLocale::Chinese, QLocale::China)           << "14:05:09";
    QTest::newRow("zone before the time, with AM/PM") << QLocale(QLocale::Chinese, QLocale::Singapore)       << "下午2:05:09";
    QTest::newRow("zone in parentheses")              << QLocale(QLocale::Catalan, QLocale::Spain)           << "14:05:09";
    QTest::newRow("zone in brackets")                 << QLocale(QLocale::Cantonese, QLocale::HongKong)      << "下午2:05:09";
    QTest::newRow("zone after a comma")               << QLocale(QLocale::Belarusian, QLocale::Belarus)      << "14:05:09";
    QTest::newRow("quoted letters are kept")          << QLocale(QLocale::French, QLocale::Canada)           << "14 h 05 min 09 s";
    QTest::newRow("quoted text before the time")      << QLocale(QLocale::NorwegianNynorsk, QLocale::Norway) << "kl. 14:05:09";
    QTest::newRow("day period B formatted (zh_TW)")   << QLocale(QLocale::Chinese, QLocale::Taiwan)          << "下午2:05:09";
    // clang-format on
}

void TestConvert::timeToStrDropsTimeZone()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);

    QCOMPARE(TimeToStr(QTime(14, 5, 9), locale), expected);
}

void TestConvert::shorterClockForms_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shortWithSeconds"); // at 14:05:09
    QTest::addColumn<QString>("digital");

    // clang-format off
    QTest::newRow("seconds added to words (ko_KR)")     << QLocale(QLocale::Korean, QLocale::SouthKorea)      << "오후 2:05:09"  << "14:05:09";
    QTest::newRow("marker after the time (en_US)")      << QLocale(QLocale::English, QLocale::UnitedStates)   << "2:05:09 PM"    << "14:05:09";
    QTest::newRow("day period B formatted (zh_TW)")     << QLocale(QLocale::Chinese, QLocale::Taiwan)         << "下午2:05:09"   << "14:05:09";
    QTest::newRow("points between the fields (fi_FI)")  << QLocale(QLocale::Finnish, QLocale::Finland)        << "14.05.09"      << "14.05.09";
    QTest::newRow("word between hours and minutes")     << QLocale(QLocale::French, QLocale::Canada)          << "14 h 05:09"    << "14:05:09";
    QTest::newRow("one-digit minutes kept (yo_NG)")     << QLocale(QLocale::Yoruba, QLocale::Nigeria)         << "14:5:09"       << "14:05:09";
    QTest::newRow("seconds already there (C)")          << QLocale::c()                                       << "14:05:09"      << "14:05:09";
    QTest::newRow("own digits (ar_EG)")                 << QLocale(QLocale::Arabic, QLocale::Egypt)           << "٢:٠٥:٠٩ م"     << "١٤:٠٥:٠٩";
    // clang-format on
}

// Shorter forms of the same locale's time, for a clock without room for the
// long one: with seconds, without a zone.
void TestConvert::shorterClockForms()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, shortWithSeconds);
    QFETCH(QString, digital);

    const QTime time(14, 5, 9);
    QCOMPARE(locale.toString(time, ShortTimeFormatWithSeconds(locale)), shortWithSeconds);
    QCOMPARE(locale.toString(time, DigitalTimeFormat(locale)), digital);
    const QStringList forms = ClockFormats(locale);
    QCOMPARE(forms.first(), LongTimeFormat(locale));
    QCOMPARE(forms.last(), DigitalTimeFormat(locale));
}

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"

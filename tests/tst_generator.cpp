// The target numbers: the raw generator, the rows drawn per number format,
// how the formats share one sequence, and the text of a number.

#include "testrun.h"

#include "generator.h"

#include <QLocale>
#include <QSet>
#include <QTest>

#include <cmath>
#include <cstdint>

namespace {

// The generator worked out word by word, as 32-bit halves with 32 x 32-bit
// products, so that it shares no arithmetic with the program's version.
struct ReferenceGenerator
{
    // The lower half of the 64-bit state. Both kinds of draw step it, so a 15-bit draw also
    // changes the 31-bit draws after it.
    std::uint32_t low = 0;
    // The upper half. It is 0 after seeding and is changed by rand31 alone.
    std::uint32_t high = 0;

    // Seeding takes one step and throws its value away: seed 1 leaves low at 22695478, and the
    // first number handed out after it is 130, not the 346 of the dropped step.
    explicit ReferenceGenerator(std::uint32_t seed) : low(seed) { rand15(); }

    // Steps the low half alone and returns its bits 16 to 30, so a result lies between 0 and
    // 32767.
    std::uint32_t rand15()
    {
        low = static_cast<std::uint32_t>(std::uint64_t(low) * 22695477u + 1u);
        return (low >> 16) & 0x7FFF;
    }

    // state x (0x15A * 2^32 + 0x4E35) + 1, keeping 64 bits.
    std::uint32_t rand31()
    {
        // The product stays below 2^47, so it cannot overflow 64 bits and its upper part is the
        // exact carry.
        const std::uint64_t lowProduct = std::uint64_t(low) * 0x4E35u + 1u;
        const std::uint32_t carry = static_cast<std::uint32_t>(lowProduct >> 32);
        // Must come before `low` is overwritten, as it needs the old value. The product of both
        // upper parts is left out because it lies wholly above 64 bits. After seed 1: 22695478 x
        // 346 + 105 is 7852635493, which wraps to 3557668197, and without the top bit that is
        // 1410184549, the first expected draw.
        high = high * 0x4E35u + low * 0x15Au + carry;
        low = static_cast<std::uint32_t>(lowProduct);
        return high & 0x7FFFFFFF;
    }
};

// The double nearest 0.1 is tenthUnits x 2^-56.
const std::uint64_t tenthUnits = 0x1999999999999A;

// The nearest double to w + d x (the double nearest 0.1), found from the
// exact sum counted in units of 2^-56.
double exactTenths(std::uint32_t whole, std::uint32_t tenths)
{
    // The whole part must stay below 256 for the shift to fit 64 bits. Here it is at most 99, and
    // with nine tenths added the sum is still below 100 x 2^56.
    const std::uint64_t units = (std::uint64_t(whole) << 56) + tenths * tenthUnits;
    // Scaling by a power of two is exact for these values, so it adds no second rounding.
    return std::ldexp(double(units), -56); // one rounding, in the conversion
}

// Draws five numbers, one for each box, and joins their texts with blanks. It goes on from the
// generator's current state, so seeding is up to the caller, and successive calls give successive
// rows.
QString drawRow(int kind)
{
    QStringList texts;
    for (int box = 0; box < 5; ++box)
        texts << NumberText(DrawNumber(kind), QStringLiteral("."));
    return texts.join(u' ');
}

} // namespace

// Compares the generator with fixed sequences and with a separate reference. The raw draws are
// checked first, then the rows that each number format makes of them, then formats mixed on one
// state. One long run checks the exact double behind each tenth, and the last test covers the text
// of a number. The generator's state is shared by the whole program, so each test that draws seeds
// it with 1 first and does not depend on the order of the tests.
class TestGenerator : public TestCase
{
    Q_OBJECT

private slots:
    void rawDraws_data();
    void rawDraws();
    void firstRows_data();
    void firstRows();
    void formatsContinueOneSequence_data();
    void formatsContinueOneSequence();
    void tenthIsRoundedOnceFromTheExactSum();
    void numberText_data();
    void numberText();
};

void TestGenerator::rawDraws_data()
{
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QList<uint>>("expected");

    // clang-format off
    QTest::newRow("three Rand31 after seeding 1")                 << QStringList{"31", "31", "31"}         << QList<uint>{1410184549, 672584604, 1915668986};
    QTest::newRow("three Rand15 after seeding 1")                 << QStringList{"15", "15", "15"}         << QList<uint>{130, 10982, 1090};
    // The 15-bit draw moves the low half, so the second Rand31 gives 1412618907 in place of
    // 672584604.
    QTest::newRow("Rand15 between two Rand31 changes the second") << QStringList{"31", "15", "31"}         << QList<uint>{1410184549, 27322, 1412618907};
    QTest::newRow("seeding again clears the high word")           << QStringList{"31", "31", "seed", "31"} << QList<uint>{1410184549, 672584604, 1410184549};
    // clang-format on
}

void TestGenerator::rawDraws()
{
    QFETCH(QStringList, calls);
    QFETCH(QList<uint>, expected);

    SeedRand(1);
    QList<uint> results;
    for (const QString &call : calls) {
        // Seeding yields no value, so `expected` has one entry fewer than `calls` in a row that
        // contains it.
        if (call == u"seed")
            SeedRand(1);
        else
            results << (call == u"31" ? Rand31() : Rand15());
    }
    QCOMPARE(results, expected);
}

void TestGenerator::firstRows_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("rows");

    // The whole part is a Rand31 draw modulo 100: 1410184549, 672584604 and 1915668986 give 49, 4
    // and 86. Unknown formats are expected to give the same rows.
    const QStringList wholeRows{"49 4 86 44 12", "83 56 34 86 61", "61 44 0 32 43"};
    // clang-format off
    QTest::newRow("1 whole numbers")                           << 1  << wholeRows;
    // The whole parts follow format 3 up to 10.7, the first tenth shown, and then part ways (84
    // against 29): a shown tenth uses up an extra draw.
    QTest::newRow("2 some with a tenth")                       << 2  << QStringList{"49 7 10.7 84 94", "34.6 8 5.3 26.6 8", "11 1.8 14.9 9 97.3"};
    // Each number takes a Rand31 and then a Rand15: 1410184549 and 27322 give 49 and 2, so 49.2.
    // The next Rand31, 1412618907, gives the 7 of 7.8.
    QTest::newRow("3 all with a tenth, zero tenth shows none") << 3  << QStringList{"49.2 7.8 10.1 29.2 53.4", "78.5 65.6 4.6 5.1 2.9", "64.6 26 92.8 42.3 21.7"};
    // The half is fixed and costs no draw, which is why the whole parts stay those of format 1.
    QTest::newRow("4 all with a half, same whole parts as 1")  << 4  << QStringList{"49.5 4.5 86.5 44.5 12.5", "83.5 56.5 34.5 86.5 61.5", "61.5 44.5 0.5 32.5 43.5"};
    // Same whole parts as format 3, so it uses as many draws. In these rows a half stands wherever
    // format 3 has an odd tenth.
    QTest::newRow("5 some with a half")                        << 5  << QStringList{"49 7 10.5 29 53", "78.5 65 4 5.5 2.5", "64 26 92 42.5 21.5"};
    QTest::newRow("0 draws like 1")                            << 0  << wholeRows;
    QTest::newRow("6 draws like 1")                            << 6  << wholeRows;
    QTest::newRow("negative draws like 1")                     << -1 << wholeRows;
    // clang-format on
}

void TestGenerator::firstRows()
{
    QFETCH(int, kind);
    QFETCH(QStringList, rows);

    // Seeded once before the rows, so the second and third row continue the sequence of the first.
    SeedRand(1);
    QStringList drawn;
    for (int row = 0; row < rows.size(); ++row)
        drawn << drawRow(kind);
    QCOMPARE(drawn, rows);
}

void TestGenerator::formatsContinueOneSequence_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QStringList>("rows");

    // Worked out independently from the draw rules, row after row on one state.
    // clang-format off
    QTest::newRow("whole numbers, then tenths, then halves")     << QList<int>{1, 2, 2, 3, 5} << QStringList{"49 4 86 44 12", "83.6 19 46.9 79 55.1", "14.5 25.6 88 62 10.9", "21.4 68.9 28.7 12.1 67.2", "14 3 15.5 56.5 6.5"};
    // After the first row, format 4 starts at 78 like format 3's second row would, but goes on
    // with 27 instead of 65, since it makes no Rand15 draw in between.
    QTest::newRow("tenths, then halves, then an unknown format") << QList<int>{3, 4, 2, 0, 5} << QStringList{"49.2 7.8 10.1 29.2 53.4", "78.5 27.5 80.5 71.5 20.5", "61.3 42.1 0.8 60 72.6", "76 37 60 28 69", "63.5 43.5 92.5 21 76"};
    // clang-format on
}

void TestGenerator::formatsContinueOneSequence()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QStringList, rows);

    // Must stay outside the loop: seeding per row would hide a format that uses up the wrong
    // number of draws.
    SeedRand(1);
    QStringList drawn;
    for (int kind : kinds)
        drawn << drawRow(kind);
    QCOMPARE(drawn, rows);
}

void TestGenerator::tenthIsRoundedOnceFromTheExactSum()
{
    // Long enough to meet every whole part with every tenth digit, among them
    // 1.7 and 1.9, where adding a rounded d x 0.1 in double would differ.
    QVERIFY(std::ldexp(double(tenthUnits), -56) == 0.1);
    SeedRand(1);
    ReferenceGenerator reference(1);
    QSet<int> pairsSeen;
    for (int draw = 0; draw < 40000; ++draw) {
        // The whole part has to be drawn before the tenth, as both come from one state. From here
        // on the reference and the program must make the same draws in step.
        const std::uint32_t whole = reference.rand31() % 100;
        const std::uint32_t tenths = reference.rand15() % 10;
        // Packs the pair into one number from 0 to 999, so 1000 different entries at the end prove
        // that each combination was met.
        pairsSeen.insert(int(whole * 10 + tenths));

        const double value = DrawNumber(3);
        const double expected = exactTenths(whole, tenths);
        // Compared with == on purpose: QCOMPARE treats nearly equal doubles as equal and would let
        // a difference in the last bit pass.
        QVERIFY2(value == expected, qPrintable(QStringLiteral("%1 instead of %2 for %3 + %4 x 0.1")
                                                   .arg(value, 0, 'g', 17)
                                                   .arg(expected, 0, 'g', 17)
                                                   .arg(whole)
                                                   .arg(tenths)));
        // A zero tenth is expected without separator and digit: 26, not 26.0.
        const QString text = tenths == 0 ? QString::number(whole) : QStringLiteral("%1.%2").arg(whole).arg(tenths);
        QCOMPARE(NumberText(value, QStringLiteral(".")), text);
    }
    QCOMPARE(pairsSeen.size(), 1000);
    // Makes sure that the comparison means something: for 1.9 the simple sum in double really is a
    // different number from the one rounded once.
    QVERIFY(exactTenths(1, 9) != 1.0 + 9 * 0.1);
}

void TestGenerator::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");

    const QString point = QStringLiteral(".");
    const QString german = QLocale(QLocale::German, QLocale::Germany).decimalPoint();
    QCOMPARE(german, QStringLiteral(","));

    // clang-format off
    QTest::newRow("whole number has no separator")        << 26.0                                              << point               << "26";
    QTest::newRow("zero")                                 << 0.0                                               << point               << "0";
    // The sign of a negative zero must not show up as -0.
    QTest::newRow("negative zero")                        << -0.0                                              << point               << "0";
    QTest::newRow("half below one keeps its zero")        << 0.5                                               << point               << "0.5";
    QTest::newRow("largest target")                       << 99.9                                              << point               << "99.9";
    QTest::newRow("tenth formed in extended precision")   << double(10.0L + 7 * static_cast<long double>(0.1)) << point               << "10.7";
    // The neighbouring double differs beyond the 15th digit, so the text stays the same.
    QTest::newRow("double just above 1.9")                << std::nextafter(1.9, 2.0)                          << point               << "1.9";
    QTest::newRow("comma separator")                      << 99.9                                              << QStringLiteral(",") << "99,9";
    QTest::newRow("German separator")                     << 3.7                                               << german              << "3,7";
    QTest::newRow("whole number with German separator")   << 26.0                                              << german              << "26";
    QTest::newRow("no separator given uses a point")      << 3.7                                               << QString()           << "3.7";
    // In double the sum is 0.30000000000000004; rounding to 15 digits removes the tail.
    QTest::newRow("rounded to 15 significant digits")     << 0.1 + 0.2                                         << point               << "0.3";
    QTest::newRow("fifteen digits kept")                  << 123456.789012345                                  << point               << "123456.789012345";
    QTest::newRow("sixteenth digit rounds the fifteenth") << 0.1234567890123456                                << point               << "0.123456789012346";
    // At 15 digits this becomes 100.000000000000, and the zeros and the separator are then
    // dropped.
    QTest::newRow("rounding carries into the whole part") << 99.99999999999999                                 << point               << "100";
    QTest::newRow("negative")                             << -2.5                                              << point               << "-2.5";
    QTest::newRow("large value without exponent")         << 1e21                                              << point               << "1000000000000000000000";
    QTest::newRow("small value without exponent")         << 1.5e-7                                            << point               << "0.00000015";
    // Fifteen significant digits followed by 294 zeros make up the 309 digits of the number.
    QTest::newRow("largest double in plain digits")       << 1.7976931348623157e308                            << point               << "179769313486232" + QString(294, u'0');
    QTest::newRow("smallest subnormal in plain digits")   << 5e-324                                            << point               << "0." + QString(323, u'0') + "494065645841247";
    // clang-format on
}

void TestGenerator::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, separator);
    QFETCH(QString, expected);

    QCOMPARE(NumberText(value, separator), expected);
}

// Numbers and strings need no window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_generator.moc"

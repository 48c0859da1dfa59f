// TReg, the settings key wrapper, over the platform's back-end (the settings
// file on Linux, the registry on Windows, where the values come in through
// the registry as the registry editor would import them): what each read kind
// makes of the stored data, missing values, wrong types, writes over any type,
// nesting; and on Linux a file that cannot be parsed or made.

#include "coresupport.h"

#include "Korlib.h"
#include "convert.h"
#include "exception.h"
#include "timeofday.h"

#include <QtTest>

#include <bit>
#include <cmath>
#include <limits>

namespace {

const QByteArray Head = OptionsHead;

void putValues(const QByteArray &lines)
{
    // Callers leave out the last line end; it is added here. Several values are passed as one text
    // with line ends between them.
    putOptionsFile(Head + lines + "\n");
}

// The value "v" as 8 raw bytes, as the double, date-time and currency reads find it.
QByteArray rawLine(std::uint64_t bits)
{
    // The lowest byte comes first. The currency 12.5 is stored as 125000 = 0x1E848, which gives
    // hex:48,e8,01,00,00,00,00,00.
    QByteArray line = "\"v\"=hex:";
    for (int i = 0; i < 8; ++i)
        line += QByteArray::number((bits >> (8 * i)) & 0xFF, 16).rightJustified(2, '0') + (i < 7 ? "," : "");
    return line;
}

QByteArray doubleLine(double value)
{
    // Takes the bit pattern, not the number: a plain conversion to an integer would turn 2.5 into
    // 2 and lose NaN, infinity and the sign of -0.0.
    return rawLine(std::bit_cast<std::uint64_t>(value));
}

// The amount is counted in ten-thousandths, so 125000 stands for 12.5. The cast to unsigned keeps
// the bits of negative amounts: -1 becomes eight ff bytes.
QByteArray currencyLine(std::int64_t tenThousandths)
{
    return rawLine(std::uint64_t(tenThousandths));
}

} // namespace

// Most tests write a value with putValues(), open the settings with OpenSettings() and compare
// what ReadValue() returns for a kind from 0 to 5. Three outcomes have to stay apart: a missing
// value or an unknown kind gives the empty text, stored data of the wrong type or size throws
// ERegistryException, and a date-time that is no number throws EConvertError. The write tests look
// at the result through newly opened objects, so they see what was stored and not what one object
// remembers.
class TestTReg : public TestCase
{
    Q_OBJECT

private slots:
    void init();

    void readValueByKind_data();
    void readValueByKind();
    void missingValueIsEmptyForEveryKind_data();
    void missingValueIsEmptyForEveryKind();
    void wrongTypeForTheKindFails_data();
    void wrongTypeForTheKindFails();
    void dateTimeThatIsNoNumberFails();
    void writeValueReplacesAnyType_data();
    void writeValueReplacesAnyType();
    void nestedObjectsSeeEachOthersWrites();
    void unparsableFileFailsEveryRead();
    void folderThatCannotBeMadeFailsTheFirstWrite();
};

// Qt Test calls this before every test function and every data row, so no row sees the values of
// another.
void TestTReg::init()
{
    freshConfigHome();
}

// The number at the start of a row's name is the kind: 0 text, 1 signed 32-bit number, 2 double, 3
// truth value, 4 time of day, 5 currency.
void TestTReg::readValueByKind_data()
{
    QTest::addColumn<QByteArray>("line"); // the value "v"
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("0: text")                             << QByteArray(R"("v"="全部 600")")                                       << 0 << "全部 600";
    QTest::newRow("0: empty text")                       << QByteArray(R"("v"="")")                                               << 0 << "";
    // No bytes at all, not even the closing NUL, is still a valid empty text and no error.
    QTest::newRow("0: text without data")                << QByteArray(R"("v"=hex(1):)")                                          << 0 << "";
    // The data is UTF-16 with the low byte first: a, NUL, b, NUL. Reading stops at the first NUL,
    // so b is dropped.
    QTest::newRow("0: up to the first NUL")              << QByteArray(R"("v"=hex(1):61,00,00,00,62,00,00,00)")                   << 0 << "a";
    QTest::newRow("0: expandable text stays unexpanded") << QByteArray(R"("v"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00)") << 0 << "%HOME%";
    // clang-format on

    QTest::newRow("1: dword") << QByteArray(R"("v"=dword:0000000a)") << 1 << "10";
    // 0xffffff9c is 2^32 - 100, which is -100 as a signed number.
    QTest::newRow("1: dword with the top bit is negative") << QByteArray(R"("v"=dword:ffffff9c)") << 1 << "-100";
    QTest::newRow("1: largest") << QByteArray(R"("v"=dword:7fffffff)") << 1 << "2147483647";

    QTest::newRow("2: fraction") << doubleLine(2.5) << 2 << "2.5";
    QTest::newRow("2: negative fraction") << doubleLine(-0.1) << 2 << "-0.1";
    QTest::newRow("2: whole number") << doubleLine(600) << 2 << "600";
    QTest::newRow("2: zero") << doubleLine(0) << 2 << "0";
    // The sign of a negative zero is dropped.
    QTest::newRow("2: negative zero") << doubleLine(-0.0) << 2 << "0";
    QTest::newRow("2: 15 significant digits") << doubleLine(1.0 / 3) << 2 << "0.333333333333333";
    QTest::newRow("2: rounded to 15 digits") << doubleLine(2.0 / 3) << 2 << "0.666666666666667";
    QTest::newRow("2: 15 digits before the point") << doubleLine(123456789012345) << 2 << "123456789012345";
    // 1e15 has 16 digits before the point, one more than the 15 that are kept, so it changes to
    // the exponent form, written without a plus sign.
    QTest::newRow("2: 16 digits take an exponent") << doubleLine(1e15) << 2 << "1E15";
    QTest::newRow("2: huge") << doubleLine(1e20) << 2 << "1E20";
    QTest::newRow("2: huge with a fraction") << doubleLine(-1.5e300) << 2 << "-1.5E300";
    QTest::newRow("2: smallest plain") << doubleLine(0.00001) << 2 << "0.00001";
    QTest::newRow("2: tiny") << doubleLine(1.5e-7) << 2 << "1.5E-7";
    // Kind 2 gives NaN and infinity as words, whereas kind 4 throws for NaN (see
    // dateTimeThatIsNoNumberFails).
    QTest::newRow("2: not a number") << doubleLine(std::numeric_limits<double>::quiet_NaN()) << 2 << "NAN";
    QTest::newRow("2: infinity") << doubleLine(-std::numeric_limits<double>::infinity()) << 2 << "-INF";

    QTest::newRow("3: zero is false") << QByteArray(R"("v"=dword:00000000)") << 3 << "0";
    QTest::newRow("3: one is true") << QByteArray(R"("v"=dword:00000001)") << 3 << "1";
    // Only the top bit is set, so the number is negative when read as signed; it still counts as
    // true.
    QTest::newRow("3: any nonzero is true") << QByteArray(R"("v"=dword:80000000)") << 3 << "1";

    // clang-format off
    QTest::newRow("4: noon")                 << doubleLine(45000.5)                                    << 4 << TimeToStr(QTime(12, 0));
    QTest::newRow("4: time only")            << doubleLine(0.75)                                       << 4 << TimeToStr(QTime(18, 0));
    // 13:05:09 is 47109 seconds, divided by the 86400 of a day. The fraction is not exact in
    // binary, so the read has to round to the second.
    QTest::newRow("4: seconds")              << doubleLine(45000 + (13 * 3600 + 5 * 60 + 9) / 86400.0) << 4 << TimeToStr(QTime(13, 5, 9));
    QTest::newRow("4: last second of a day") << doubleLine(86399 / 86400.0)                            << 4 << TimeToStr(QTime(23, 59, 59));
    // The fraction counts forward from midnight even when the number is negative: -1.25 is a
    // quarter into its day, 6:00 and not 18:00.
    QTest::newRow("4: before 1899-12-30")    << doubleLine(-1.25)                                      << 4 << TimeToStr(QTime(6, 0));
    QTest::newRow("4: midnight")             << doubleLine(45000)                                      << 4 << TimeToStr(QTime(0, 0));
    // clang-format on

    // clang-format off
    QTest::newRow("5: fraction")          << currencyLine(125000)                                   << 5 << "12.5";
    QTest::newRow("5: whole")             << currencyLine(30000)                                    << 5 << "3";
    // The whole part is 0, so the minus sign cannot come from it and has to be kept separately.
    QTest::newRow("5: smallest negative") << currencyLine(-1)                                       << 5 << "-0.0001";
    QTest::newRow("5: zero")              << currencyLine(0)                                        << 5 << "0";
    // All 19 digits have to come out, more than a double can hold, so the text cannot be made by
    // way of one.
    QTest::newRow("5: largest")           << currencyLine(std::numeric_limits<std::int64_t>::max()) << 5 << "922337203685477.5807";
    // The smallest 64-bit value has no positive counterpart in its own type; negating it to print
    // the digits would overflow.
    QTest::newRow("5: smallest")          << currencyLine(std::numeric_limits<std::int64_t>::min()) << 5 << "-922337203685477.5808";
    // clang-format on

    QTest::newRow("6 reads nothing") << QByteArray(R"("v"="1")") << 6 << "";
    // The value exists and would read as 1, so the empty text comes from the kind alone.
    QTest::newRow("-1 reads nothing") << QByteArray(R"("v"=dword:00000001)") << -1 << "";
}

void TestTReg::readValueByKind()
{
    QFETCH(QByteArray, line);
    QFETCH(int, kind);
    QFETCH(QString, text);

    putValues(line);
    QCOMPARE(OpenSettings().ReadValue("v", kind), text);
}

void TestTReg::missingValueIsEmptyForEveryKind_data()
{
    QTest::addColumn<int>("kind");
    // Runs from one below the known kinds to one above them.
    for (int kind = -1; kind <= 6; ++kind)
        QTest::addRow("kind %d", kind) << kind;
}

void TestTReg::missingValueIsEmptyForEveryKind()
{
    QFETCH(int, kind);

    // Another value is stored, so the key itself exists and only the name is missing.
    putValues(R"("other"=dword:00000001)");
    TReg reg = OpenSettings();
    QVERIFY(!reg.HasValue("v"));
    const QString text = reg.ReadValue("v", kind);
    QVERIFY(text.isEmpty());
}

void TestTReg::wrongTypeForTheKindFails_data()
{
    QTest::addColumn<QByteArray>("line"); // the value "tmDelay"
    QTest::addColumn<int>("kind");

    QTest::newRow("0 on a dword edited by hand") << QByteArray(R"("tmDelay"=dword:00000064)") << 0;
    // The bytes spell the text 10 in UTF-16, but the stored type decides, not what the bytes would
    // mean.
    QTest::newRow("0 on raw bytes") << QByteArray(R"("tmDelay"=hex:31,00,30,00,00,00)") << 0;
    QTest::newRow("1 on text") << QByteArray(R"("tmDelay"="100")") << 1;
    QTest::newRow("2 on a dword") << QByteArray(R"("tmDelay"=dword:00000064)") << 2;
    // The type is right for a double, but 4 bytes are not the 8 it needs.
    QTest::newRow("2 on 4 raw bytes") << QByteArray(R"("tmDelay"=hex:00,00,20,41)") << 2;
    QTest::newRow("3 on text") << QByteArray(R"("tmDelay"="1")") << 3;
    QTest::newRow("4 on text") << QByteArray(R"("tmDelay"="12:00:00")") << 4;
    // The 8 bytes hold 10000, which would be the currency 1; the size fits, but the type is a
    // qword and not raw bytes.
    QTest::newRow("5 on a qword") << QByteArray(R"("tmDelay"=hex(b):10,27,00,00,00,00,00,00)") << 5;
}

void TestTReg::wrongTypeForTheKindFails()
{
    QFETCH(QByteArray, line);
    QFETCH(int, kind);

    putValues(line);
    TReg reg = OpenSettings();
    // HasValue asks only whether the name is there, so it is true even for a value that the read
    // then refuses.
    QVERIFY(reg.HasValue("tmDelay"));
    try {
        reg.ReadValue("tmDelay", kind);
        QFAIL("read succeeded");
    } catch (const ERegistryException &error) {
        // Named with where it is kept, as the other messages about the options are.
#ifdef Q_OS_WIN
        QCOMPARE(QString::fromUtf8(error.what()), "注册表值 \"tmDelay\" 的数据类型不正确");
#else
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("设置文件 \"%1\" 中的注册表值 \"tmDelay\" 的数据类型不正确").arg(optionsFilePath()));
#endif
    }
}

void TestTReg::dateTimeThatIsNoNumberFails()
{
    putValues(doubleLine(std::numeric_limits<double>::quiet_NaN()));
    // Type and size are right here, so the failure comes from turning the number into a time and
    // is an EConvertError.
    QVERIFY_THROWS_EXCEPTION(EConvertError, OpenSettings().ReadValue("v", 4));
}

void TestTReg::writeValueReplacesAnyType_data()
{
    QTest::addColumn<QByteArray>("line"); // the value "tmTest" before

    QTest::newRow("text") << QByteArray(R"("tmTest"="600")");
    QTest::newRow("dword") << QByteArray(R"("tmTest"=dword:00000258)");
    // The backslash continues the value on the next line; the write has to replace both lines, or
    // the rest would be left behind as a broken line.
    QTest::newRow("raw bytes over two lines") << QByteArray("\"tmTest\"=hex:01,02,\\\n  03");
    QTest::newRow("expandable text") << QByteArray(R"("tmTest"=hex(2):36,00,00,00)");
    // Names match whatever their case, so this value is replaced and no second one is added. In
    // the file the name then takes the spelling of the write.
    QTest::newRow("name in other case") << QByteArray(R"("TMTEST"=dword:00000001)");
}

void TestTReg::writeValueReplacesAnyType()
{
    QFETCH(QByteArray, line);

    // The value stands between two others, so that the comparison of the file can show that the
    // position is kept.
    putValues("\"dataOT\"=\"2\"\n" + line + "\n\"tmDelay\"=\"100\"");
    OpenSettings().WriteValue("tmTest", "九十");
    QCOMPARE(OpenSettings().ReadValue("tmTest", 0), "九十");
    QCOMPARE(OpenSettings().ReadValue("dataOT", 0), "2");
    QCOMPARE(OpenSettings().ReadValue("tmDelay", 0), "100");
#ifndef Q_OS_WIN
    // In its place in the file, the others untouched.
    QCOMPARE(readOptionsFile(), Head + "\"dataOT\"=\"2\"\n\"tmTest\"=\"九十\"\n\"tmDelay\"=\"100\"\n");
#endif
}

void TestTReg::nestedObjectsSeeEachOthersWrites()
{
    TReg outer = OpenSettings();
    // The outer object reads before the inner one writes, so a copy kept from this first read
    // would be out of date below.
    QCOMPARE(outer.ReadValue("isFirstUse", 0), "");
    {
        TReg inner = OpenSettings();
        inner.WriteValue("dataOT", "1");
        inner.WriteValue("isFirstUse", "false");
        // Read while the inner object still exists: its write must not wait for the object's end.
        QCOMPARE(outer.ReadValue("isFirstUse", 0), "false");
    }
    // The outer object writes last and must not put back its older view, which would lose the
    // inner object's dataOT. The line end in the text has to survive a file made of lines.
    outer.WriteValue("tmTest", "a\nb");
    QCOMPARE(OpenSettings().ReadValue("dataOT", 0), "1");
    QCOMPARE(OpenSettings().ReadValue("tmTest", 0), "a\nb");
}

void TestTReg::unparsableFileFailsEveryRead()
{
#ifdef Q_OS_WIN
    QSKIP("the registry has no file to parse");
#endif
    // The second text has no closing quote. dataOT, before it, is well formed, yet reading it
    // fails too, because the file is refused as a whole.
    putValues("\"dataOT\"=\"1\"\n\"tmTest\"=\"60");
    // Stands outside the try: opening does not throw, and the failure comes with the read.
    TReg reg = OpenSettings();
    // Kind 6 otherwise reads nothing, but it must not hide the broken file behind an empty text.
    for (int kind : {0, 6}) {
        try {
            reg.ReadValue("dataOT", kind);
            QFAIL("read succeeded");
        } catch (const ERegistryException &error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(" 第 5 行: "), error.what());
        }
    }
}

void TestTReg::folderThatCannotBeMadeFailsTheFirstWrite()
{
#ifdef Q_OS_WIN
    QSKIP("the registry has no folder to make (tst_treg_win: a key that cannot be opened)");
#endif
    const QString base = freshConfigHome();
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Puts the variable back on every way out, including the early return of a failed check, so
    // that later code does not inherit the unusable path.
    auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", saved); });
    // A plain file stands where a folder would have to be, so no folder can be made below it,
    // whatever the user's rights.
    QFile blocker(base + "/file");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    qputenv("XDG_CONFIG_HOME", (base + "/file/config").toUtf8());

    TReg reg = OpenSettings();
    // Until the first write, a file that does not exist just means that there are no values;
    // neither opening nor reading reports an error.
    QVERIFY(!reg.HasValue("isFirstUse"));
    for (int kind = 0; kind <= 5; ++kind)
        QCOMPARE(reg.ReadValue("isFirstUse", kind), "");
    try {
        reg.WriteValue("dataOT", "1");
        QFAIL("write succeeded");
    } catch (const ERegistryException &error) {
        // The message nests three levels, from the failed write through the file to the folder,
        // and ends with the system's own reason.
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("无法写入设置: 无法打开设置文件 \"%1/file/config/Halvorn/Moravel.reg\": "
                                "无法创建文件夹 \"%1/file/config/Halvorn\": Not a directory")
                     .arg(base));
    }
}

// No widgets are used, so the guiless main does without a display.
QTEST_GUILESS_MAIN(TestTReg)
#include "tst_treg.moc"

// TReg over the Windows registry, in what only the registry has (tst_treg,
// which runs over both back-ends, holds the rest): what each read kind makes
// of the types the system stores, values another program (reg.exe) stores,
// texts that must come back exactly, other programs seeing its writes, and a
// key that cannot be opened. The backend itself is
// tested on its own, without Qt, in windows/registry/.

#include "coresupport.h"

#include "Korlib.h"
#include "exception.h"
#include "registry.h"
#include "registry_notation.h"

#include <QProcess>
#include <QtTest>

#include <functional>
#include <memory>

using platform::ValueType;

namespace {

// The options key as the reg tool, another process, must name it.
QString keyName()
{
    return TestRun::currentUserKey() + QStringLiteral("\\Software\\Halvorn\\Moravel");
}
// A component longer than the registry allows (255 characters): no key of
// that name can be made or opened, whatever the rights.
const std::string UnopenablePath = "Software\\Halvorn\\" + std::string(300, 'x');

std::unique_ptr<platform::Registry> openSettingsKey(bool canCreate = true)
{
    bool opened = false;
    auto registry = openBackend(SettingsKeyPath, canCreate, &opened);
    return opened ? std::move(registry) : nullptr;
}

// Runs the system's registry tool; its output, or a failure of the test.
QString reg(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("reg"), arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        qFatal("reg %s failed: %s %s", qPrintable(arguments.join(u' ')), tool.readAllStandardOutput().constData(),
               tool.readAllStandardError().constData());
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// A text as the registry stores a string: UTF-16LE with its NUL.
QByteArray utf16z(const QString &text)
{
    return platform::notation::stringData(text);
}

} // namespace

class TestTRegWin : public TestCase
{
    Q_OBJECT

private slots:
    void init();

    void textsComeBackExactly_data();
    void textsComeBackExactly();
    void valuesAnotherProgramStoresAreRead_data();
    void valuesAnotherProgramStoresAreRead();
    void readValueKindsOverTheSystemsTypes_data();
    void readValueKindsOverTheSystemsTypes();
    void everyHandleAndProgramSeesEveryWrite();
    void keyThatCannotBeOpenedMakesValuesMissingAndWritesFail();
};

void TestTRegWin::init()
{
    freshConfigHome(); // no key
}

void TestTRegWin::textsComeBackExactly_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("line ends") << "a\nb\r\nc";
    QTest::newRow("tab, quotes and backslashes") << "\t\"x\" \\y\\";
    QTest::newRow("Chinese and beyond 16 bits") << "全部数字\U00020000";
    QTest::newRow("blanks around") << "  600 ";
}

// Through TReg, as the options dialog stores what was typed.
void TestTRegWin::textsComeBackExactly()
{
    QFETCH(QString, text);

    OpenSettings().WriteValue("tmTest", text);
    QCOMPARE(OpenSettings().ReadValue("tmTest", 0), text);
    auto registry = openSettingsKey(false);
    QVERIFY(registry);
    QCOMPARE(bytesOf(registry->readData("tmTest")), utf16z(text));
}

void TestTRegWin::valuesAnotherProgramStoresAreRead_data()
{
    QTest::addColumn<QString>("regType");
    QTest::addColumn<QString>("regData");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text"); // what readString gives; null: it fails
    QTest::addColumn<QByteArray>("data");

    // clang-format off
    QTest::newRow("text")                    << "REG_SZ"        << "600"       << 1  << "600"       << utf16z("600");
    QTest::newRow("expandable, unexpanded")  << "REG_EXPAND_SZ" << "%PATH%;x"  << 2  << "%PATH%;x"  << utf16z("%PATH%;x");
    QTest::newRow("dword")                   << "REG_DWORD"     << "600"       << 4  << QString()   << QByteArray("\x58\x02\0\0", 4);
    QTest::newRow("raw bytes")               << "REG_BINARY"    << "0102ff"    << 3  << QString()   << QByteArray("\x01\x02\xff", 3);
    QTest::newRow("several texts")           << "REG_MULTI_SZ"  << "a\\0b"     << 7  << QString()   << QByteArray("a\0\0\0b\0\0\0\0\0", 10);
    QTest::newRow("qword")                   << "REG_QWORD"     << "600"       << 11 << QString()   << QByteArray("\x58\x02\0\0\0\0\0\0", 8);
    // clang-format on
}

void TestTRegWin::valuesAnotherProgramStoresAreRead()
{
    QFETCH(QString, regType);
    QFETCH(QString, regData);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QByteArray, data);

    auto registry = openSettingsKey();
    QVERIFY(registry);
    QVERIFY(!registry->valueExists("tmTest"));
    reg({"add", keyName(), "/v", "tmTest", "/t", regType, "/d", regData, "/f"});

    // Seen at once by the handle that was open before the value came.
    QVERIFY(registry->valueExists("tmTest"));
    QCOMPARE(int(registry->valueType("tmTest")), type);
    QCOMPARE(bytesOf(registry->readData("tmTest")), data);
    if (text.isNull())
        QCOMPARE(messageOf([&] { registry->readString("tmTest"); }), "注册表值 \"tmTest\" 的数据类型不正确");
    else
        QCOMPARE(QString::fromStdString(registry->readString("tmTest")), text);
    // The settings read every value as text (kind 0): the same result.
    if (text.isNull())
        QCOMPARE(messageOf([] { OpenSettings().ReadValue("tmTest", 0); }), "注册表值 \"tmTest\" 的数据类型不正确");
    else
        QCOMPARE(OpenSettings().ReadValue("tmTest", 0), text);
}

void TestTRegWin::readValueKindsOverTheSystemsTypes_data()
{
    QTest::addColumn<QString>("regType");
    QTest::addColumn<QString>("regData");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("1: dword") << "REG_DWORD"
                              << "10" << 1 << "10";
    QTest::newRow("1: dword with the top bit") << "REG_DWORD"
                                               << "0xffffff9c" << 1 << "-100";
    QTest::newRow("3: zero is false") << "REG_DWORD"
                                      << "0" << 3 << "0";
    QTest::newRow("3: nonzero is true") << "REG_DWORD"
                                        << "0x80000000" << 3 << "1";
    QTest::newRow("2: double 2.5") << "REG_BINARY"
                                   << "0000000000000440" << 2 << "2.5";
    QTest::newRow("5: currency 12.5") << "REG_BINARY"
                                      << "48e8010000000000" << 5 << "12.5";
    QTest::newRow("9: unknown kind reads nothing") << "REG_DWORD"
                                                   << "1" << 9 << "";
}

void TestTRegWin::readValueKindsOverTheSystemsTypes()
{
    QFETCH(QString, regType);
    QFETCH(QString, regData);
    QFETCH(int, kind);
    QFETCH(QString, text);

    reg({"add", keyName(), "/v", "v", "/t", regType, "/d", regData, "/f"});
    TReg settings = OpenSettings();
    QCOMPARE(settings.ReadValue("v", kind), text);
    // A missing value is the empty text whatever the kind.
    QVERIFY(!settings.HasValue("w"));
    QCOMPARE(settings.ReadValue("w", kind), "");
}

// (Handles within the program: tst_treg.)
void TestTRegWin::everyHandleAndProgramSeesEveryWrite()
{
    TReg outer = OpenSettings();
    outer.WriteValue("dataOT", "1");
    outer.WriteValue("isFirstUse", "false");
    outer.WriteValue("tmTest", "600");
    // Another program reads what was written, without anything being closed.
    const QString query = reg({"query", keyName()});
    for (const char *line : {"dataOT    REG_SZ    1", "isFirstUse    REG_SZ    false", "tmTest    REG_SZ    600"})
        QVERIFY2(query.contains(QLatin1String(line)), qPrintable(query));
    // And the other way round.
    reg({"add", keyName(), "/v", "tmDelay", "/t", "REG_SZ", "/d", "250", "/f"});
    QCOMPARE(outer.ReadValue("tmDelay", 0), "250");
}

void TestTRegWin::keyThatCannotBeOpenedMakesValuesMissingAndWritesFail()
{
    TReg settings(QString::fromStdString(UnopenablePath), platform::RootKey::CurrentUser);
    QVERIFY(!settings.HasValue("isFirstUse"));
    for (int kind = 0; kind <= 5; ++kind)
        QCOMPARE(settings.ReadValue("isFirstUse", kind), "");
    // The write fails with the open's reason: the key and the system's words.
    const QString expected = QStringLiteral("无法写入设置: 无法打开注册表项 \"HKEY_CURRENT_USER\\%1\": ")
                                 .arg(QString::fromStdString(UnopenablePath));
    const QString error = messageOf([&] { settings.WriteValue("dataOT", "1"); });
    QVERIFY2(error.startsWith(expected) && error.size() > expected.size(), qPrintable(error));
    QVERIFY(!optionsStored()); // the settings key was not made on the way
}

QTEST_GUILESS_MAIN(TestTRegWin)
#include "tst_treg_win.moc"

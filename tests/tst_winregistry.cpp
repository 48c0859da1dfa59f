// The registry on Windows, the system's own, as the settings use it: what a
// write stores is what the system's registry tool (reg.exe, another program)
// exports, what that tool stores is what the reads find, with every type the
// settings meet; names in any case, texts in any script, one key seen alike
// by every handle and program, and the key made when it is missing. A key
// that cannot be opened makes every value missing and every write fail.

#include "coresupport.h"

#include "Korlib.h"
#include "platform/exception.h"
#include "platform/registry.h"
#include "platform/registry_notation.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using platform::ValueType;

namespace {

// Relative to the root that setRootKey chooses, whereas KeyName below spells the root out for
// reg.exe. Both must lead to the same key, or the tests would write in one place and look in
// another.
const std::string KeyPath = SettingsKeyPath;
const QString KeyName = QStringLiteral("HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel");
// A component longer than the registry allows (255 characters): no key of
// that name can be made or opened, whatever the rights.
const std::string UnopenablePath = "Software\\Halvorn\\" + std::string(300, 'x');

// Each call makes a handle of its own. Null means the key could not be opened, so callers check
// the result before using it; with canCreate false, a non-null result also shows that the key was
// already there.
std::unique_ptr<platform::Registry> openSettingsKey(bool canCreate = true)
{
    auto registry = platform::createRegistry();
    registry->setRootKey(platform::RootKey::CurrentUser);
    if (!registry->openKey(KeyPath, canCreate))
        return nullptr;
    return registry;
}

// Runs the system's registry tool; its output, or a failure of the test.
QString reg(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("reg"), arguments);
    // waitForFinished is false both when the tool never started and when it runs past 30 seconds.
    // qFatal ends the whole run, because QVERIFY returns without a value and so cannot be used in
    // a function that returns one.
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        qFatal("reg %s failed: %s %s", qPrintable(arguments.join(u' ')), tool.readAllStandardOutput().constData(),
               tool.readAllStandardError().constData());
    // The checks made on this text look for ASCII only, so they do not depend on how the console's
    // code page shows other scripts.
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// The key as the system's registry tool exports it (UTF-16, as regedit).
platform::notation::Document exported()
{
    QTemporaryDir folder;
    // reg.exe gets the path with backslashes, while QFile below takes Qt's form of the same path.
    // The folder and the export vanish when this function returns, so the file has to be read and
    // parsed here.
    const QString file = QDir::toNativeSeparators(folder.filePath(QStringLiteral("export.reg")));
    reg({QStringLiteral("export"), KeyName, file, QStringLiteral("/y")});
    QFile exportFile(folder.filePath(QStringLiteral("export.reg")));
    if (!exportFile.open(QIODevice::ReadOnly))
        qFatal("reg export wrote nothing");
    return platform::notation::Document::parse(exportFile.readAll(), KeyName);
}

// A text as the registry stores a string: UTF-16LE with its NUL.
QByteArray utf16z(const QString &text)
{
    // Expected data made here relies on the notation code's own encoder. The rows for \"600\" and
    // the empty text spell their bytes out by hand, which checks the encoding without it.
    return platform::notation::stringData(text);
}

QByteArray bytesOf(const std::vector<std::uint8_t> &data)
{
    // An empty vector may give a null pointer with size 0; the result is then a null QByteArray,
    // which compares equal to an empty one.
    return QByteArray(reinterpret_cast<const char *>(data.data()), qsizetype(data.size()));
}

std::vector<std::uint8_t> vectorOf(const QByteArray &bytes)
{
    // Iterators in braces pick the range constructor, so the bytes are copied one by one. A char
    // of 0x80 may be negative but converts to 128, so high bytes survive.
    return {bytes.begin(), bytes.end()};
}

// Gives the message of the ERegistryException the operation throws, or a null text if it throws
// nothing, so comparing with an expected message also fails when no error came. Other exception
// types pass through.
QString errorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const ERegistryException &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

} // namespace

// Qt Test runs the private slots and feeds each test from the slot of the same name ending in
// _data, one run per row. A renamed test must keep its pair in step.
class TestWinRegistry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test and every data row, so no row finds values left by the
    // one before. Checks such as \"the value does not exist yet\" or \"exactly one name\" depend
    // on it.
    void init();

    void writesAreWhatTheSystemStores_data();
    void writesAreWhatTheSystemStores();
    void valuesAnotherProgramStoresAreRead_data();
    void valuesAnotherProgramStoresAreRead();
    void readOfAnotherTypeFailsNamingTheValue_data();
    void readOfAnotherTypeFailsNamingTheValue();
    void readValueKindsOverTheSystemsTypes_data();
    void readValueKindsOverTheSystemsTypes();
    void writeReplacesAnyTypeAndNamesMatchInAnyCase();
    void everyHandleAndProgramSeesEveryWrite();
    void openCreatesTheMissingKey();
    void keyThatCannotBeOpenedMakesValuesMissingAndWritesFail();
};

void TestWinRegistry::init()
{
    freshConfigHome(); // no key
}

// The columns text, integer and binary are inputs, of which write selects one; type and data are
// what the export must hold. Types are the registry's numbers: 1 REG_SZ, 3 REG_BINARY, 4
// REG_DWORD. Byte literals with embedded NULs need their explicit length, and \"\\0000\" is one
// NUL followed by the digit 0, since an octal escape takes at most three digits.
void TestWinRegistry::writesAreWhatTheSystemStores_data()
{
    QTest::addColumn<QString>("write"); // "string", "integer" or "binary"
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<QByteArray>("binary");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("data");

    const QByteArray none;
    // clang-format off
    QTest::newRow("text")                << "string"  << "600"          << 0    << none << 1 << QByteArray("6\0000\0000\0\0\0", 8);
    QTest::newRow("Chinese text")        << "string"  << "全部 600"      << 0    << none << 1 << utf16z("全部 600");
    // An empty string is still stored with its terminator, so two zero bytes are expected rather
    // than no data.
    QTest::newRow("empty text")          << "string"  << ""             << 0    << none << 1 << QByteArray("\0\0", 2);
    QTest::newRow("text with a newline") << "string"  << "a\nb"         << 0    << none << 1 << utf16z("a\nb");
    // U+20000 takes a surrogate pair in UTF-16 (D840 DC00), so with the x and the NUL the value is
    // four units, eight bytes.
    QTest::newRow("beyond 16 bits")      << "string"  << "\U00020000x"  << 0    << none << 1 << utf16z("\U00020000x");
    QTest::newRow("dword")               << "integer" << QString()      << 42   << none << 4 << QByteArray("\x2a\0\0\0", 4);
    // Two's complement, low byte first: -100 is 0xffffff9c, stored as 9c ff ff ff.
    QTest::newRow("negative dword")      << "integer" << QString()      << -100 << none << 4 << QByteArray("\x9c\xff\xff\xff", 4);
    QTest::newRow("eight raw bytes")     << "binary"  << QString()      << 0    << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x80", 8) << 3 << QByteArray("\x01\x02\x03\x04\x05\x06\x07\x80", 8);
    // Zero bytes are a value too: it must be present with type 3 and empty data, not be missing.
    QTest::newRow("no raw bytes")        << "binary"  << QString()      << 0    << none << 3 << none;
    // clang-format on
}

void TestWinRegistry::writesAreWhatTheSystemStores()
{
    QFETCH(QString, write);
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(QByteArray, binary);
    QFETCH(int, type);
    QFETCH(QByteArray, data);

    {
        // The block closes this handle before the export, so what is checked afterwards is what
        // stays in the registry once the writer is gone.
        auto registry = openSettingsKey();
        QVERIFY(registry);
        if (write == "string")
            registry->writeString("v", text.toStdString());
        else if (write == "integer")
            registry->writeInteger("v", integer);
        else
            registry->writeBinary("v", vectorOf(binary));
    }

    const platform::notation::Document system = exported();
    const platform::notation::Value *stored = system.find(QStringLiteral("v"));
    // Stops the test here if the value is absent, as the pointer is dereferenced next.
    QVERIFY(stored);
    QCOMPARE(int(stored->type), type);
    QCOMPARE(stored->data, data);

    // And read back as written.
    auto registry = openSettingsKey(false);
    // Opened without leave to create, so success shows that the write left a real key behind.
    QVERIFY(registry);
    QCOMPARE(int(registry->valueType("v")), type);
    QCOMPARE(bytesOf(registry->readData("v")), data);
    if (write == "string")
        QCOMPARE(QString::fromStdString(registry->readString("v")), text);
    else if (write == "integer")
        QCOMPARE(registry->readInteger("v"), integer);
    else
        QCOMPARE(bytesOf(registry->readBinary("v", std::size_t(binary.size()))), binary);
}

void TestWinRegistry::valuesAnotherProgramStoresAreRead_data()
{
    QTest::addColumn<QString>("regType");
    QTest::addColumn<QString>("regData");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text"); // what readString gives; null: it fails
    QTest::addColumn<QByteArray>("data");

    // clang-format off
    QTest::newRow("text")                    << "REG_SZ"        << "600"       << 1  << "600"       << utf16z("600");
    // The %PATH% must come back literally: a read returns the stored text and does not put the
    // variable's value in its place.
    QTest::newRow("expandable, unexpanded")  << "REG_EXPAND_SZ" << "%PATH%;x"  << 2  << "%PATH%;x"  << utf16z("%PATH%;x");
    // 600 is 0x258, hence 58 02 00 00 with the low byte first.
    QTest::newRow("dword")                   << "REG_DWORD"     << "600"       << 4  << QString()   << QByteArray("\x58\x02\0\0", 4);
    QTest::newRow("raw bytes")               << "REG_BINARY"    << "0102ff"    << 3  << QString()   << QByteArray("\x01\x02\xff", 3);
    // reg.exe takes the typed characters \\0 as the separator between texts. The data is a, NUL,
    // b, NUL and a final NUL ending the list: five UTF-16 units, ten bytes.
    QTest::newRow("several texts")           << "REG_MULTI_SZ"  << "a\\0b"     << 7  << QString()   << QByteArray("a\0\0\0b\0\0\0\0\0", 10);
    QTest::newRow("qword")                   << "REG_QWORD"     << "600"       << 11 << QString()   << QByteArray("\x58\x02\0\0\0\0\0\0", 8);
    // clang-format on
}

void TestWinRegistry::valuesAnotherProgramStoresAreRead()
{
    QFETCH(QString, regType);
    QFETCH(QString, regData);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QByteArray, data);

    // Creating is allowed because init left no key. The handle must be opened before reg.exe adds
    // the value, or the test would not show that an open handle sees later changes.
    auto registry = openSettingsKey();
    QVERIFY(registry);
    QVERIFY(!registry->valueExists("tmTest"));
    reg({"add", KeyName, "/v", "tmTest", "/t", regType, "/d", regData, "/f"});

    // Seen at once by the handle that was open before the value came.
    QVERIFY(registry->valueExists("tmTest"));
    QCOMPARE(int(registry->valueType("tmTest")), type);
    QCOMPARE(bytesOf(registry->readData("tmTest")), data);
    // Null, not empty, marks the rows where reading as text must fail; an empty text would be a
    // valid result.
    if (text.isNull())
        QCOMPARE(errorOf([&] { registry->readString("tmTest"); }), "注册表值 \"tmTest\" 的数据类型不正确");
    else
        QCOMPARE(QString::fromStdString(registry->readString("tmTest")), text);
    // The settings read every value as text (kind 0): the same result.
    if (text.isNull())
        QCOMPARE(errorOf([] { OpenSettings().ReadValue("tmTest", 0); }), "注册表值 \"tmTest\" 的数据类型不正确");
    else
        QCOMPARE(OpenSettings().ReadValue("tmTest", 0), text);
}

void TestWinRegistry::readOfAnotherTypeFailsNamingTheValue_data()
{
    QTest::addColumn<QString>("regType");
    QTest::addColumn<QString>("regData");
    QTest::addColumn<QString>("read"); // "string", "integer", "binary8"

    QTest::newRow("text read as a dword") << "REG_SZ"
                                          << "1"
                                          << "integer";
    // Eight characters, but stored as 18 bytes of UTF-16 with the NUL, and of the wrong type.
    QTest::newRow("text read as 8 bytes") << "REG_SZ"
                                          << "12345678"
                                          << "binary8";
    QTest::newRow("dword read as text") << "REG_DWORD"
                                        << "1"
                                        << "string";
    QTest::newRow("dword read as 8 bytes") << "REG_DWORD"
                                           << "1"
                                           << "binary8";
    // Here the type is right and only the length is wrong; the same message is expected as for a
    // wrong type.
    QTest::newRow("7 bytes read as 8") << "REG_BINARY"
                                       << "01020304050607"
                                       << "binary8";
    // The number 1 would fit in a dword, but the stored type decides, not the value.
    QTest::newRow("qword read as a dword") << "REG_QWORD"
                                           << "1"
                                           << "integer";
}

void TestWinRegistry::readOfAnotherTypeFailsNamingTheValue()
{
    QFETCH(QString, regType);
    QFETCH(QString, regData);
    QFETCH(QString, read);

    reg({"add", KeyName, "/v", "tmDelay", "/t", regType, "/d", regData, "/f"});
    // reg add has made the key along with the value, so opening without create succeeds.
    auto registry = openSettingsKey(false);
    QVERIFY(registry);
    const QString error = errorOf([&] {
        if (read == "string")
            registry->readString("tmDelay");
        else if (read == "integer")
            registry->readInteger("tmDelay");
        else
            registry->readBinary("tmDelay", 8);
    });
    QCOMPARE(error, "注册表值 \"tmDelay\" 的数据类型不正确");
    // A missing value is another failure, naming it too.
    QCOMPARE(errorOf([&] { registry->readString("tmTest"); }), "注册表值 \"tmTest\" 不存在");
}

void TestWinRegistry::readValueKindsOverTheSystemsTypes_data()
{
    QTest::addColumn<QString>("regType");
    QTest::addColumn<QString>("regData");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("1: dword") << "REG_DWORD"
                              << "10" << 1 << "10";
    // The dword is read as signed: 0xffffff9c is 4294967196, and less 2^32 that is -100.
    QTest::newRow("1: dword with the top bit") << "REG_DWORD"
                                               << "0xffffff9c" << 1 << "-100";
    QTest::newRow("3: zero is false") << "REG_DWORD"
                                      << "0" << 3 << "0";
    // Only the top bit is set, which is negative as a signed number, so a test for \"greater than
    // zero\" would wrongly give false.
    QTest::newRow("3: nonzero is true") << "REG_DWORD"
                                        << "0x80000000" << 3 << "1";
    // The eight bytes are an IEEE double, low byte first: 0x4004000000000000 is 2.5.
    QTest::newRow("2: double 2.5") << "REG_BINARY"
                                   << "0000000000000440" << 2 << "2.5";
    // A 64-bit integer counting ten-thousandths, low byte first: 0x1e848 is 125000, and 125000 /
    // 10000 is 12.5.
    QTest::newRow("5: currency 12.5") << "REG_BINARY"
                                      << "48e8010000000000" << 5 << "12.5";
    // The value exists, so the empty text comes from the kind alone.
    QTest::newRow("9: unknown kind reads nothing") << "REG_DWORD"
                                                   << "1" << 9 << "";
}

void TestWinRegistry::readValueKindsOverTheSystemsTypes()
{
    QFETCH(QString, regType);
    QFETCH(QString, regData);
    QFETCH(int, kind);
    QFETCH(QString, text);

    reg({"add", KeyName, "/v", "v", "/t", regType, "/d", regData, "/f"});
    TReg settings = OpenSettings();
    QCOMPARE(settings.ReadValue("v", kind), text);
    // A missing value is the empty text whatever the kind.
    QVERIFY(!settings.HasValue("w"));
    QCOMPARE(settings.ReadValue("w", kind), "");
}

void TestWinRegistry::writeReplacesAnyTypeAndNamesMatchInAnyCase()
{
    // The value is added, written, read and looked up under differing capitals. Any step that
    // compared names exactly would miss it or make a second value.
    reg({"add", KeyName, "/v", "TMTEST", "/t", "REG_DWORD", "/d", "600", "/f"});
    TReg settings = OpenSettings();
    QVERIFY(settings.HasValue("tmTest"));
    settings.WriteValue("tmtest", "九十");
    QCOMPARE(settings.ReadValue("TmTest", 0), "九十");
    // One value, now a string, as the system sees it.
    const platform::notation::Document system = exported();
    // Two names here would mean the write had added a value beside the dword instead of replacing
    // it.
    QCOMPARE(system.names().size(), 1);
    QCOMPARE(int(system.find("tmTest")->type), 1);
    QCOMPARE(system.find("tmTest")->data, utf16z("九十"));
    QVERIFY2(reg({"query", KeyName, "/v", "tmTest"}).contains("REG_SZ"), "reg query sees no string");
}

void TestWinRegistry::everyHandleAndProgramSeesEveryWrite()
{
    TReg outer = OpenSettings();
    QCOMPARE(outer.ReadValue("isFirstUse", 0), "");
    {
        TReg inner = OpenSettings();
        inner.WriteValue("dataOT", "1");
        inner.WriteValue("isFirstUse", "false");
        // Read through outer while inner is still open, so the write must be visible without
        // waiting for the writing handle to close.
        QCOMPARE(outer.ReadValue("isFirstUse", 0), "false");
    }
    // inner is gone by now; closing it must not disturb outer, which is a handle to the same key.
    outer.WriteValue("tmTest", "600");
    // Another program reads what was written, without anything being closed.
    const QString query = reg({"query", KeyName});
    for (const char *line : {"dataOT    REG_SZ    1", "isFirstUse    REG_SZ    false", "tmTest    REG_SZ    600"})
        QVERIFY2(query.contains(QLatin1String(line)), qPrintable(query));
    // And the other way round.
    reg({"add", KeyName, "/v", "tmDelay", "/t", "REG_SZ", "/d", "250", "/f"});
    QCOMPARE(outer.ReadValue("tmDelay", 0), "250");
}

void TestWinRegistry::openCreatesTheMissingKey()
{
    QVERIFY(!optionsStored());
    // Also checks that a failed open without create leaves nothing behind, which the next line
    // confirms.
    QVERIFY(!openSettingsKey(false)); // without create, no key
    QVERIFY(!optionsStored());

    // Opening alone must make the key: it is checked before anything is written, and it starts
    // without values.
    TReg settings = OpenSettings(); // with create
    QVERIFY(optionsStored());
    QVERIFY(!settings.HasValue("isFirstUse"));
    settings.WriteValue("isFirstUse", "false");
    QVERIFY2(reg({"query", KeyName, "/v", "isFirstUse"}).contains("false"), "not stored");
}

void TestWinRegistry::keyThatCannotBeOpenedMakesValuesMissingAndWritesFail()
{
    auto registry = platform::createRegistry();
    registry->setRootKey(platform::RootKey::CurrentUser);
    // Fails even with create allowed. The object stays usable afterwards, and the rest of the test
    // relies on that: reads report a missing value, while a write reports why the open failed.
    QVERIFY(!registry->openKey(UnopenablePath, true));
    QVERIFY(!registry->valueExists("isFirstUse"));
    const QString prefix = QStringLiteral("注册表值 \"isFirstUse\" 不存在");
    QCOMPARE(errorOf([&] { registry->readString("isFirstUse"); }), prefix);
    // The write fails with the open's reason: the key and the system's words.
    const QString error = errorOf([&] { registry->writeString("isFirstUse", "false"); });
    const QString expected = QStringLiteral("无法写入设置: 无法打开注册表项 \"HKEY_CURRENT_USER\\%1\": ")
                                 .arg(QString::fromStdString(UnopenablePath));
    // Only the start is compared, because the system's words after it vary with its language; the
    // size check makes sure that some reason does follow.
    QVERIFY2(error.startsWith(expected) && error.size() > expected.size(), qPrintable(error));

    // The same through TReg: every kind reads the empty text, the write fails.
    TReg settings(QString::fromStdString(UnopenablePath), platform::RootKey::CurrentUser);
    QVERIFY(!settings.HasValue("isFirstUse"));
    // Where the registry object throws for a missing value, TReg gives the empty text, here for
    // each kind from 0 to 5.
    for (int kind = 0; kind <= 5; ++kind)
        QCOMPARE(settings.ReadValue("isFirstUse", kind), "");
    QVERIFY(errorOf([&] { settings.WriteValue("dataOT", "1"); }).startsWith(expected));
    // The settings key itself was not made on the way.
    QVERIFY(!optionsStored());
}

// Runs with a QCoreApplication and no GUI, which is all that QProcess and the registry need. The
// moc file has to be included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestWinRegistry)
#include "tst_winregistry.moc"

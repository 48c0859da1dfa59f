// The registry file behind the settings: where a key lives, the notation a
// person can edit, types, failed opens, unparsable files and concurrent writers.

#include "coresupport.h"

#include "Korlib.h"
#include "exception.h"
#include "registry.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

using platform::Registry;
using platform::ValueType;

namespace {

const QByteArray Head = OptionsHead;

// Always asks for the key to be created. A refused or failed open still hands back an object, so a
// test that cares about the outcome has to pass opened and look at it.
std::unique_ptr<Registry> openSettings(const char *path = SettingsKeyPath, bool *opened = nullptr)
{
    return openBackend(path, true, opened);
}

// Plays the person with an editor: it replaces the whole file directly, without going through a
// Registry object. A failed QVERIFY in here leaves just this helper; the test is marked as failed
// but its caller runs on.
void putFile(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(optionsFilePath()).absolutePath());
    QFile file(optionsFilePath());
    // Truncate matters when a test puts a second, shorter file over a longer one: the tail of the
    // old text would stay otherwise. The file is flushed and closed when the helper returns.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// QtTest finds the tests by their slots. A slot ending in _data runs once and builds the rows,
// then the slot without the suffix runs once for each row. A helper declared as a private slot
// would be run as a test too.
class TestRegistry : public TestCase
{
    Q_OBJECT

private slots:
    // Called by QtTest before each row, not just before each function, so a row starts without the
    // file the row before it left behind.
    void init();

    void textsRoundTrip_data();
    void textsRoundTrip();
    void handEditedFileKeepsEverythingOnRewrite();
    void typedValuesReadBack_data();
    void typedValuesReadBack();
    void toleratedFileForms_data();
    void toleratedFileForms();
    void namesMatchWithoutCaseAndTheLaterOneCounts();
    void readsOfTheWrongTypeFail_data();
    void readsOfTheWrongTypeFail();
    void objectsSeeEachOthersWrites();

    void keyPathsMapToFiles_data();
    void keyPathsMapToFiles();
    void configFolderFollowsXdg_data();
    void configFolderFollowsXdg();
    void openWithoutCreateNeedsTheFile();
    void failedOpenMakesValuesMissingAndWritesFail_data();
    void failedOpenMakesValuesMissingAndWritesFail();
    void unparsableFileIsReportedAndKept_data();
    void unparsableFileIsReportedAndKept();

    void concurrentWritersKeepEveryValue();
    void lockOfADeadWriterIsTakenOver();
};

void TestRegistry::init()
{
    freshConfigHome();
}

// A text goes into the file as quoted text while it fits on one line, with backslash and quote
// escaped. Texts with line breaks can't, and are stored as the bytes of their UTF-16 form.
void TestRegistry::textsRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line"); // how the file shows it; empty: as hex(1)

    // clang-format off
    QTest::newRow("digits")                          << "tmTest"   << QStringLiteral("600")                     << QByteArray(R"("tmTest"="600")");
    QTest::newRow("empty text")                      << "tmTest"   << QStringLiteral("")                        << QByteArray(R"("tmTest"="")");
    QTest::newRow("quotes")                          << "v"        << QStringLiteral(R"(say "hi")")             << QByteArray(R"("v"="say \"hi\"")");
    // The last backslash has to be doubled, or it would escape the closing quote and the text
    // would run on past its end.
    QTest::newRow("trailing backslash")              << "v"        << QStringLiteral(R"(C:\temp\)")             << QByteArray(R"("v"="C:\\temp\\")");
    QTest::newRow("backslash before quote")          << "v"        << QStringLiteral(R"(\")")                   << QByteArray(R"("v"="\\\"")");
    QTest::newRow("Chinese")                         << "v"        << QStringLiteral("全部数字不带小数点")      << QByteArray(R"("v"="全部数字不带小数点")");
    QTest::newRow("outside the BMP")                 << "v"        << QStringLiteral("😀x")                     << QByteArray(R"("v"="😀x")");
    QTest::newRow("blanks around")                   << "v"        << QStringLiteral("  x  ")                   << QByteArray(R"("v"="  x  ")");
    QTest::newRow("looks like a section")            << "v"        << QStringLiteral("; [x]")                   << QByteArray(R"("v"="; [x]")");
    // Commas, equals signs and an @ inside quotes are plain text. Cutting the line at the first
    // thing that looks like notation would break this one.
    QTest::newRow("looks like data")                 << "v"        << QStringLiteral(R"(hex:01","@=)")          << QByteArray(R"("v"="hex:01\",\"@=")");
    QTest::newRow("newline")                         << "v"        << QStringLiteral("a\nb")                    << QByteArray();
    QTest::newRow("CRLF and tab")                    << "v"        << QStringLiteral("a\r\n\tb")                << QByteArray();
    QTest::newRow("only a newline")                  << "v"        << QStringLiteral("\n")                      << QByteArray();
    // 30 times five UTF-16 units are 300 bytes before any terminator, enough for the hex list to
    // need continuation lines. It thereby tests that wrapped output is read back whole.
    QTest::newRow("many lines, wrapped in the file") << "v"        << QStringLiteral("第一行\r\n").repeated(30) << QByteArray();
    // Names are escaped by the same rules as texts.
    QTest::newRow("name with quote and backslash")   << R"(a"b\c)" << QStringLiteral("x")                       << QByteArray(R"("a\"b\\c"="x")");
    // The value without a name is written as a bare @. The hex(1) check in the test expects a
    // quoted name, so a row with an empty name has to give its line.
    QTest::newRow("unnamed value")                   << ""         << QStringLiteral("x")                       << QByteArray(R"(@="x")");
    // clang-format on
}

void TestRegistry::textsRoundTrip()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QByteArray, line);

    // Each of these objects is gone at the end of its statement. What is read further down must
    // therefore have come through the file and not from the memory of the object that wrote it.
    openSettings()->writeString(name.toStdString(), text.toStdString());
    openSettings()->writeString("other", "after"); // a rewrite keeps it as it was

    auto registry = openSettings();
    QCOMPARE(registry->valueType(name.toStdString()), ValueType::String);
    QCOMPARE(QString::fromStdString(registry->readString(name.toStdString())), text);
    // Splitting gives whole lines, so the comparison also catches blanks or other characters added
    // at either end of the line. For hex(1) the beginning is enough, as the read above has already
    // proved the data.
    const QList<QByteArray> lines = readOptionsFile().split('\n');
    if (!line.isEmpty())
        QVERIFY2(lines.contains(line), readOptionsFile());
    else
        QVERIFY2(readOptionsFile().contains("\"" + name.toUtf8() + "\"=hex(1):"), readOptionsFile());
}

void TestRegistry::handEditedFileKeepsEverythingOnRewrite()
{
    // Holds what a rewrite could easily normalize away: comments, blank lines, upper-case digits
    // in a dword, a wrapped hex list and types the program itself has no use for. The second
    // section has a dataOT of its own, which must not be mistaken for the one being written.
    const QByteArray before = "Windows Registry Editor Version 5.00\n"
                              "; options of Moravel, edited by hand\n"
                              "\n"
                              "[HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel]\n"
                              "\"dataOT\"=\"3\"\n"
                              "; the test length in seconds\n"
                              "\"tmTest\"=\"600\"\n"
                              "\"count\"=dword:0000000A\n"
                              "\"blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
                              "  17,18,19\n"
                              "\"path\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\n"
                              "\"list\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
                              "\"big\"=hex(b):01,00,00,00,00,00,00,00\n"
                              "\"none\"=hex(0):\n"
                              "\"odd\"=hex(5):00,00,00,0a\n"
                              "@=\"default\"\n"
                              "\n"
                              "   ; an indented comment\n"
                              "[HKEY_CURRENT_USER\\Software\\Other]\n"
                              "\"dataOT\"=dword:00000001\n"
                              "\n";
    putFile(before);

    auto registry = openSettings();
    // The two writes take different paths: dataOT exists and is changed on its own line, while
    // added is new and needs a place.
    registry->writeString("dataOT", "5");
    registry->writeString("added", "x");

    // The expected file is the old one with two edits, so a single byte changed elsewhere fails
    // the test. The first replacement hits once, because the dataOT of the other section is a
    // dword.
    QByteArray after = before;
    after.replace("\"dataOT\"=\"3\"", "\"dataOT\"=\"5\"");
    // A new value goes right after the last value of its section, here the unnamed one. It stays
    // ahead of the blank line and the indented comment, which come before the next section.
    after.replace("@=\"default\"\n", "@=\"default\"\n\"added\"=\"x\"\n");
    QCOMPARE(readOptionsFile(), after);
    QCOMPARE(registry->readString("dataOT"), "5");
}

// Data is compared as raw bytes: numbers with the low byte first, texts as UTF-16LE with a
// two-byte terminator. The lengths are given because a literal alone would end at its first zero
// byte.
void TestRegistry::typedValuesReadBack_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<ValueType>("type");
    QTest::addColumn<QByteArray>("data");

    // clang-format off
    QTest::newRow("text")                     << QByteArray(R"("v"="ab")")                           << ValueType::String       << QByteArray("a\0b\0\0\0", 6);
    QTest::newRow("dword, upper-case digits") << QByteArray(R"("v"=dword:0000000A)")                 << ValueType::Dword        << QByteArray("\x0a\0\0\0", 4);
    // Fewer than eight digits are filled up with zeros on the left: 1f is 0x0000001f, stored as 1f
    // 00 00 00.
    QTest::newRow("dword, short")             << QByteArray(R"("v"=dword:1f)")                       << ValueType::Dword        << QByteArray("\x1f\0\0\0", 4);
    // The backslash at the end of the line and the indent of the next one belong to the notation
    // and add nothing to the data.
    QTest::newRow("binary over two lines")    << QByteArray("\"v\"=hex:01,02,\\\n  03")              << ValueType::Binary       << QByteArray("\x01\x02\x03");
    QTest::newRow("binary, empty")            << QByteArray(R"("v"=hex:)")                           << ValueType::Binary       << QByteArray();
    QTest::newRow("expandable text")          << QByteArray(R"("v"=hex(2):25,00,00,00)")             << ValueType::ExpandString << QByteArray("%\0\0\0", 4);
    QTest::newRow("text as hex(1)")           << QByteArray(R"("v"=hex(1):61,00,0a,00,00,00)")       << ValueType::String       << QByteArray("a\0\n\0\0\0", 6);
    QTest::newRow("multi-text")               << QByteArray(R"("v"=hex(7):61,00,00,00,00,00)")       << ValueType::MultiString  << QByteArray("a\0\0\0\0\0", 6);
    // The number in parentheses is hexadecimal, so b is type 11. The bytes are taken in file
    // order; the last one, 80, sets the top bit and would show a sign or conversion mistake.
    QTest::newRow("qword")                    << QByteArray(R"("v"=hex(b):01,00,00,00,00,00,00,80)") << ValueType::Qword        << QByteArray("\x01\0\0\0\0\0\0\x80", 8);
    // A type number that means nothing special to the reader is passed through with its bytes
    // instead of being refused.
    QTest::newRow("other type number")        << QByteArray(R"("v"=hex(5):00,00,00,0a)")             << ValueType(5)            << QByteArray("\0\0\0\x0a", 4);
    // Type 3 spelled out gives the same type as the bare hex: form.
    QTest::newRow("hex(3) is binary")         << QByteArray(R"("v"=hex(3):ff)")                      << ValueType::Binary       << QByteArray("\xff");
    // clang-format on
}

void TestRegistry::typedValuesReadBack()
{
    QFETCH(QByteArray, line);
    QFETCH(ValueType, type);
    QFETCH(QByteArray, data);

    putFile(Head + line + "\n");
    // Writing an unrelated value makes the file be parsed and written again before the check. One
    // read thus tests both the parser and the rewrite.
    openSettings()->writeString("other", "x"); // a rewrite keeps type and data

    auto registry = openSettings();
    QCOMPARE(registry->valueType("v"), type);
    QCOMPARE(bytesOf(registry->readData("v")), data);
}

void TestRegistry::toleratedFileForms_data()
{
    QTest::addColumn<QByteArray>("content");
    // Null and empty differ here: an empty text would be an existing value with nothing in it.
    QTest::addColumn<QString>("text"); // of "v"; null: no such value
    QTest::addColumn<QByteArray>("written");

    const QByteArray crlf = "Windows Registry Editor Version 5.00\r\n\r\n"
                            "[HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel]\r\n\"v\"=\"1\"\r\n";
    // An empty file counts as one without values, not as a damaged one. The first write supplies
    // the format line and the section.
    QTest::newRow("empty file") << QByteArray() << QString() << Head + "\"w\"=\"2\"\n";
    // The byte-order mark must neither spoil the comparison of the first line nor get lost in the
    // rewrite.
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + Head + "\"v\"=\"1\"\n"
                                     << QStringLiteral("1") << "\xEF\xBB\xBF" + Head + "\"v\"=\"1\"\n\"w\"=\"2\"\n";
    // A new line takes over the line ends the file already uses, so the file doesn't end up with a
    // mix of both.
    QTest::newRow("CRLF line ends") << crlf << QStringLiteral("1") << crlf + "\"w\"=\"2\"\r\n";
    // The last line gets its missing newline first. Without it the new value would land behind the
    // closing quote of v and make the file unparsable.
    QTest::newRow("no newline at the end")
        << Head + "\"v\"=\"1\"" << QStringLiteral("1") << Head + "\"v\"=\"1\"\n\"w\"=\"2\"\n";
    QTest::newRow("blanks around the equals sign") << Head + "  \"v\" = \"1\"  \n"
                                                   << QStringLiteral("1") << Head + "  \"v\" = \"1\"  \n\"w\"=\"2\"\n";
    // The section is found without regard to case and keeps its spelling. A comparison by exact
    // case would miss v and append a second section for the same key.
    QTest::newRow("section in other case")
        << QByteArray("Windows Registry Editor Version 5.00\n\n[hkey_current_user\\software\\halvorn\\moravel]\n"
                      "\"v\"=\"1\"\n")
        << QStringLiteral("1")
        << QByteArray("Windows Registry Editor Version 5.00\n\n[hkey_current_user\\software\\halvorn\\moravel]\n"
                      "\"v\"=\"1\"\n\"w\"=\"2\"\n");
    // A value of the same name under another key doesn't count as ours. The missing section is
    // appended at the end, set off by a blank line.
    QTest::newRow("only another key's section")
        << QByteArray("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"v\"=\"1\"\n")
        << QString()
        << QByteArray("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"v\"=\"1\"\n\n"
                      "[HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel]\n\"w\"=\"2\"\n");
}

void TestRegistry::toleratedFileForms()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QFETCH(QByteArray, written);

    putFile(content);
    auto registry = openSettings();
    // Goes by null, not by empty, to match the column.
    QCOMPARE(registry->valueExists("v"), !text.isNull());
    if (!text.isNull())
        QCOMPARE(QString::fromStdString(registry->readString("v")), text);
    // The same object that has just read the file now writes to it, and the result is compared as
    // a whole file, including what the write had no reason to touch.
    registry->writeString("w", "2");
    QCOMPARE(readOptionsFile(), written);
}

void TestRegistry::namesMatchWithoutCaseAndTheLaterOneCounts()
{
    // The two spellings are one value to the registry. The line between them shows whether a write
    // disturbs what lies between the duplicates.
    putFile(Head + "\"tmTest\"=\"1\"\n\"x\"=\"-\"\n\"TMTEST\"=\"2\"\n");
    auto registry = openSettings();
    QVERIFY(registry->valueExists("tmtest"));
    QCOMPARE(registry->readString("tmTest"), "2");

    // The write puts 3 into the first of the two lines and drops the later one. If the later line
    // stayed, it would still win and the next read would return 2 instead of 3.
    registry->writeString("tmTest", "3");
    QCOMPARE(readOptionsFile(), Head + "\"tmTest\"=\"3\"\n\"x\"=\"-\"\n");
}

void TestRegistry::readsOfTheWrongTypeFail_data()
{
    QTest::addColumn<QByteArray>("line"); // of the value "tmDelay"
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("message");

    // The path is put in while the rows are built, which is before init() runs for them. The
    // comparison therefore relies on the settings path being the same after each init().
    const QString wrongType =
        QStringLiteral("设置文件 \"%1\" 中的注册表值 \"tmDelay\" 的数据类型不正确").arg(optionsFilePath());
    // clang-format off
    QTest::newRow("dword read as text")             << QByteArray(R"("tmDelay"=dword:00000064)")                 << "text"    << wrongType;
    // These bytes are exactly the text "1" with its terminator. The read still fails, because the
    // stored type decides and not what the bytes look like.
    QTest::newRow("binary read as text")            << QByteArray(R"("tmDelay"=hex:31,00,00,00)")                << "text"    << wrongType;
    QTest::newRow("multi-text read as text")        << QByteArray(R"("tmDelay"=hex(7):31,00,00,00,00,00)")       << "text"    << wrongType;
    QTest::newRow("text read as integer")           << QByteArray(R"("tmDelay"="100")")                          << "integer" << wrongType;
    QTest::newRow("qword read as integer")          << QByteArray(R"("tmDelay"=hex(b):64,00,00,00,00,00,00,00)") << "integer" << wrongType;
    // The type number is right but a dword needs four bytes. Data of the wrong size is reported
    // with the same message as a wrong type.
    QTest::newRow("two-byte dword read as integer") << QByteArray(R"("tmDelay"=hex(4):64,00)")                   << "integer" << wrongType;
    // Seven characters and a terminator would make eight bytes at one byte each; as UTF-16 they
    // are 16. Either way a text isn't accepted as raw bytes.
    QTest::newRow("text read as 8 bytes")           << QByteArray(R"("tmDelay"="1234567")")                      << "8 bytes" << wrongType;
    // The size fits here, so this row fails just for its type. The two rows after it have the
    // right type and miss the size, once below and once above.
    QTest::newRow("qword read as 8 bytes")          << QByteArray(R"("tmDelay"=hex(b):64,00,00,00,00,00,00,00)") << "8 bytes" << wrongType;
    QTest::newRow("4 raw bytes read as 8")          << QByteArray(R"("tmDelay"=hex:01,02,03,04)")                << "8 bytes" << wrongType;
    QTest::newRow("9 raw bytes read as 8")          << QByteArray(R"("tmDelay"=hex:01,02,03,04,05,06,07,08,09)") << "8 bytes" << wrongType;
    // A missing value has a message of its own, so a caller can tell it from one that is there but
    // unusable.
    QTest::newRow("missing value read as text")     << QByteArray(R"("other"="1")")                              << "text"    << QStringLiteral("注册表值 \"tmDelay\" 不存在");
    // clang-format on
}

void TestRegistry::readsOfTheWrongTypeFail()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, read);
    QFETCH(QString, message);

    putFile(Head + line + "\n");
    auto registry = openSettings();
    // Every read in here is expected to throw, and the message is what gets compared. The size 8
    // must match the "8 bytes" rows, which take the last branch.
    const QString error = messageOf([&] {
        if (read == "text")
            registry->readString("tmDelay");
        else if (read == "integer")
            registry->readInteger("tmDelay");
        else
            registry->readBinary("tmDelay", 8);
    });
    QCOMPARE(error, message);
}

// Objects open on the same key must not rely on what they read earlier. A copy kept in memory
// would show old values here and, worse, could be written back over newer ones.
void TestRegistry::objectsSeeEachOthersWrites()
{
    auto first = openSettings();
    auto second = openSettings();
    // Makes second look at the key before anything is written, so that an answer it held on to
    // would be out of date from the next line on.
    QVERIFY(!second->valueExists("tmTest"));

    first->writeString("tmTest", "30");
    QCOMPARE(second->readString("tmTest"), "30");
    // Changes the type along with the value: what was the text "30" is now a dword, and first has
    // to notice both.
    second->writeInteger("tmTest", 7);
    QCOMPARE(first->valueType("tmTest"), ValueType::Dword);
    QCOMPARE(first->readInteger("tmTest"), 7);
    second->writeString("tmDelay", "100");
    QVERIFY(first->valueExists("tmDelay"));

    // A person editing the file meanwhile is seen as well.
    putFile(Head + "\"tmTest\"=\"45\"\n");
    // The new file holds tmTest alone, so besides the changed text the tmDelay written earlier has
    // to disappear.
    QCOMPARE(first->readString("tmTest"), "45");
    QVERIFY(!second->valueExists("tmDelay"));
}

// Software stands for the config folder itself, the components after it become folders, and the
// last one gets .reg added. Paths that break this pattern are refused, not repaired.
void TestRegistry::keyPathsMapToFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("file"); // below the config folder; null: refused

    QTest::newRow("the settings key") << SettingsKeyPath << QStringLiteral("Halvorn/Moravel.reg");
    QTest::newRow("one level") << "Software\\Moravel" << QStringLiteral("Moravel.reg");
    QTest::newRow("deeper") << "Software\\A\\B\\C" << QStringLiteral("A/B/C.reg");
    // The suffix is added to the whole name. Treating .b as a suffix to be replaced would make a.b
    // and a.c share one file.
    QTest::newRow("Chinese and dots in a name") << "Software\\公司\\a.b" << QStringLiteral("公司/a.b.reg");
    QTest::newRow("Software in other case") << "SOFTWARE\\Halvorn\\Moravel" << QStringLiteral("Halvorn/Moravel.reg");
    // Nothing is left after Software to name a file.
    QTest::newRow("Software alone") << "Software" << QString();
    QTest::newRow("not under Software") << "Halvorn\\Moravel" << QString();
    QTest::newRow("empty path") << "" << QString();
    QTest::newRow("leading backslash") << "\\Software\\Halvorn\\Moravel" << QString();
    QTest::newRow("trailing backslash") << "Software\\Halvorn\\" << QString();
    QTest::newRow("empty component") << "Software\\\\Moravel" << QString();
    QTest::newRow("dot") << "Software\\.\\Moravel" << QString();
    // Taken literally this would be Moravel.reg next to the config folder instead of inside it.
    QTest::newRow("dot dot") << "Software\\..\\Moravel" << QString();
    QTest::newRow("dot dot at the end") << "Software\\Halvorn\\.." << QString();
    QTest::newRow("slash in a component") << "Software\\a/b\\Moravel" << QString();
    // Split at backslashes, ../../x is a single component and not equal to "..", so a check for
    // dots alone would let it pass. From a/b/config it would lead to a/x.reg, hence the refusal of
    // slashes.
    QTest::newRow("slash escaping upward") << "Software\\../../x" << QString();
}

void TestRegistry::keyPathsMapToFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, file);

    // Deep enough that a path escaping upward would show.
    const QString base = freshConfigHome();
    const QString home = base + "/a/b/config";
    QVERIFY(QDir().mkpath(home));
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // A failed check returns from the middle of the test, so the variable is put back by a guard;
    // otherwise the tests that follow would run with this folder.
    auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", saved); });
    qputenv("XDG_CONFIG_HOME", home.toUtf8());

    bool opened = false;
    auto registry = openSettings(path.toUtf8().constData(), &opened);
    QCOMPARE(opened, !file.isNull());
    // A refused path gives an object that behaves like a key without values: reads find nothing,
    // writes throw. After both attempts each level from the config folder up to the base is
    // listed, to show that nothing was created on the way.
    if (file.isNull()) {
        QVERIFY(!registry->valueExists("v"));
        QVERIFY(!messageOf([&] { registry->writeString("v", "1"); }).isEmpty());
        QCOMPARE(entriesOf(home), QStringList());
        QCOMPARE(entriesOf(base + "/a/b"), QStringList{"config"});
        QCOMPARE(entriesOf(base + "/a"), QStringList{"b"});
        QCOMPARE(entriesOf(base), QStringList{"a"});
        return;
    }
    registry->writeString("v", "1");
    QFile written(home + '/' + file);
    QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(written.fileName()));
    // The section carries the path as the caller spelled it, so SOFTWARE stays in upper case
    // although it maps to the same file as Software.
    QCOMPARE(written.readAll(),
             "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\" + path.toUtf8() + "]\n\"v\"=\"1\"\n");
}

void TestRegistry::configFolderFollowsXdg_data()
{
    QTest::addColumn<QByteArray>("xdg"); // null: unset
    QTest::addColumn<QString>("folder"); // below the test folder

    QTest::newRow("XDG_CONFIG_HOME set") << QByteArray("/xdg") << "xdg";
    QTest::newRow("XDG_CONFIG_HOME unset") << QByteArray() << "home/.config";
    // Set but empty, which is not the same as unset: QByteArray("") isn't null, so the test really
    // puts an empty variable into the environment.
    QTest::newRow("XDG_CONFIG_HOME empty") << QByteArray("") << "home/.config";
    // A relative folder would depend on where the program was started, so it is ignored in favour
    // of the one below HOME.
    QTest::newRow("XDG_CONFIG_HOME relative") << QByteArray("relative") << "home/.config";
}

void TestRegistry::configFolderFollowsXdg()
{
    QFETCH(QByteArray, xdg);
    QFETCH(QString, folder);

    const QString base = freshConfigHome();
    const QByteArray savedXdg = qgetenv("XDG_CONFIG_HOME"), savedHome = qgetenv("HOME");
    // Both variables are put back together, also when a check fails halfway.
    auto restore = qScopeGuard([&] {
        qputenv("XDG_CONFIG_HOME", savedXdg);
        qputenv("HOME", savedHome);
    });
    // Moves HOME as well, so that the fallback rows write into the test folder and not into the
    // settings of whoever runs the test.
    qputenv("HOME", (base + "/home").toUtf8());
    if (xdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdg.startsWith('/') ? base.toUtf8() + xdg : xdg);

    // None of the folders below base has been made by the test, so the write has to create the
    // whole chain, .config included.
    openSettings()->writeString("v", "1");
    QVERIFY(QFile::exists(base + '/' + folder + "/Halvorn/Moravel.reg"));
}

void TestRegistry::openWithoutCreateNeedsTheFile()
{
    // Takes the backend directly, since openSettings() always asks for the key to be created and
    // this test is about not doing so.
    auto registry = platform::createRegistry();
    registry->setRootKey(platform::RootKey::CurrentUser);
    QVERIFY(!registry->openKey(SettingsKeyPath, false));
    // A failed open without create must leave no trace, not even the folder for the file.
    QVERIFY(!QDir(QFileInfo(optionsFilePath()).absolutePath()).exists());

    openSettings()->writeString("v", "1");
    // The same object that failed above succeeds now, so a failed open doesn't spoil it for later
    // ones.
    QVERIFY(registry->openKey(SettingsKeyPath, false));
    QCOMPARE(registry->readString("v"), "1");
    // After closing, the value counts as missing although the file still has it; a closed key
    // answers like an empty one.
    registry->closeKey();
    QVERIFY(!registry->valueExists("v"));
}

void TestRegistry::failedOpenMakesValuesMissingAndWritesFail_data()
{
    // "." and a trailing slash are special: the first puts the config folder below a regular file,
    // the second makes the blocker a folder instead of a file.
    QTest::addColumn<QString>("blocker"); // made a regular file, below the config folder
    // Part of the message expected from the write. An @ is replaced by the full path of the
    // settings file, which isn't known until the test has its folder.
    QTest::addColumn<QString>("reason");

    // clang-format off
    QTest::newRow("config folder below a regular file") << "."                    << "Not a directory";
    QTest::newRow("key folder is a regular file")       << "Halvorn"              << "Halvorn";
    QTest::newRow("key file is a folder")               << "Halvorn/Moravel.reg/" << "无法读取设置文件 \"@\": 它是文件夹，不是文件";
    // clang-format on
}

void TestRegistry::failedOpenMakesValuesMissingAndWritesFail()
{
    QFETCH(QString, blocker);
    QFETCH(QString, reason);

    const QString base = freshConfigHome();
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", saved); });
    QString home = base;
    if (blocker == ".") {
        home = base + "/file/config";
        QFile file(base + "/file");
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (blocker.endsWith('/')) {
        QVERIFY(QDir().mkpath(base + '/' + blocker));
    } else {
        QFile file(base + '/' + blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_CONFIG_HOME", home.toUtf8());
    // Taken after the blocker is in place and before the open, so the comparison at the end shows
    // what the failed open and write left behind.
    const QStringList before = entriesOf(base);

    // Starts as true, so that false can't be a leftover of the initialization.
    bool opened = true;
    auto registry = openSettings(SettingsKeyPath, &opened);
    QVERIFY(!opened);
    QVERIFY(!registry->valueExists("isFirstUse"));
    // Reading doesn't tell why the open failed; it says the value is missing, as for a new user.
    // The reason comes out when something is to be saved, in the check that follows.
    QCOMPARE(messageOf([&] { registry->readString("isFirstUse"); }), "注册表值 \"isFirstUse\" 不存在");

    const QString error = messageOf([&] { registry->writeString("dataOT", "1"); });
    QVERIFY2(error.contains('"' + home + "/Halvorn/Moravel.reg\""), qPrintable(error));
    QVERIFY2(error.contains(reason.replace('@', home + "/Halvorn/Moravel.reg")), qPrintable(error));
    QCOMPARE(entriesOf(base), before);
}

// A file is parsed completely or not at all. Lines count from 1 and are lines of the file, so a
// person can go straight to the place with an editor.
void TestRegistry::unparsableFileIsReportedAndKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("line");

    // clang-format off
    QTest::newRow("torn in the first line")                  << QByteArray("Windows Registry Ed")                                               << 1;
    QTest::newRow("no first line")                           << QByteArray("[HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel]\n")                 << 1;
    QTest::newRow("old format")                              << QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel]\n")     << 1;
    QTest::newRow("torn in a section name")                  << QByteArray("Windows Registry Editor Version 5.00\n\n[HKEY_CURR")                << 3;
    QTest::newRow("torn in a text")                          << Head + "\"dataOT\"=\"1\"\n\"tmTest\"=\"60"                                      << 5;
    QTest::newRow("torn in a name")                          << Head + "\"tmTe"                                                                 << 4;
    QTest::newRow("torn after a continuation")               << Head + "\"b\"=hex:01,02,\\\n"                                                   << 4;
    QTest::newRow("torn after the indent of a continuation") << Head + "\"b\"=hex:01,02,\\\n  \n"                                               << 5;
    QTest::newRow("bad byte on a continuation line")         << Head + "\"b\"=hex:01,\\\n  02,xx\n\"c\"=\"1\"\n"                                << 5;
    QTest::newRow("value before any section")                << QByteArray("Windows Registry Editor Version 5.00\n\n\"a\"=\"1\"\n")             << 3;
    QTest::newRow("no equals sign")                          << Head + "\"a\" \"1\"\n"                                                          << 4;
    // The number itself would fit, as it is 1. The count of digits is what is checked, with eight
    // as the limit.
    QTest::newRow("dword with nine digits")                  << Head + "\"a\"=dword:000000001\n"                                                << 4;
    QTest::newRow("dword without digits")                    << Head + "\"a\"=dword:\n"                                                         << 4;
    QTest::newRow("bad hex byte")                            << Head + "\"a\"=hex:01,zz\n"                                                      << 4;
    // A comma promises another byte, and without a backslash the list can't go on in the next
    // line.
    QTest::newRow("trailing comma")                          << Head + "\"a\"=hex:01,\n"                                                        << 4;
    QTest::newRow("bad type number")                         << Head + "\"a\"=hex(g):01\n"                                                      << 4;
    // In the file this reads C:\temp with a single backslash, an easy slip when editing by hand.
    // It is refused rather than guessed at; C:\\temp would be right.
    QTest::newRow("unknown escape in a text")                << Head + "\"a\"=\"C:\\temp\"\n"                                                   << 4;
    QTest::newRow("text after the closing quote")            << Head + "\"a\"=\"1\"x\n"                                                         << 4;
    QTest::newRow("unknown data")                            << Head + "\"a\"=str:\"x\"\n"                                                      << 4;
    QTest::newRow("not UTF-8")                               << Head + "\"a\"=\"\xff\"\n"                                                       << 4;
    QTest::newRow("NUL inside a text")                       << Head + QByteArray("\"tmTest\"=\"3\0 0\"\n", 14)                                   << 4;
    QTest::newRow("stray line")                              << Head + "\"a\"=\"1\"\n\nhello\n"                                                 << 6;
    // An error in a section the program never reads still counts. A rewrite carries over the
    // entire file, so all of it has to be understood first.
    QTest::newRow("garbage in another key's section")        << Head + "\"a\"=\"1\"\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"b\"=dword:xyz\n" << 7;
    // clang-format on
}

void TestRegistry::unparsableFileIsReportedAndKept()
{
    QFETCH(QByteArray, content);
    QFETCH(int, line);

    putFile(content);
    const QString folder = QFileInfo(optionsFilePath()).absolutePath();
    // Just the beginning is fixed: file, line and the colon. The wording of the reason after it is
    // left open here.
    const QString expected = QStringLiteral("无法解析设置文件 \"%1\" 第 %2 行: ").arg(optionsFilePath()).arg(line);
    auto registry = openSettings();

    // Unlike after a failed open, even asking whether a value exists throws. Answering no would
    // make a damaged file look like a new one and invite the program to fill it with defaults.
    const QString readError = messageOf([&] { registry->valueExists("a"); });
    QVERIFY2(readError.startsWith(expected), qPrintable(readError));
    // The write has to fail with the same message and leave the bytes alone, so that a person can
    // still repair the file. The folder listing then shows that no lock or temporary file stayed
    // behind.
    const QString writeError = messageOf([&] { registry->writeString("dataOT", "2"); });
    QCOMPARE(writeError, readError);
    QCOMPARE(readOptionsFile(), content);
    QCOMPARE(entriesOf(folder), QStringList{"Moravel.reg"});
}

void TestRegistry::concurrentWritersKeepEveryValue()
{
    // 6 times 40 makes 240 values. Each write replaces the shared file, so a writer that read it
    // before another one finished would wipe out that one's value.
    constexpr int Writers = 6, ValuesEach = 40;
    const QString helper = QCoreApplication::applicationDirPath() + "/regwriter";
    // QProcess can't be copied or moved, hence the pointers. Should a check below fail, their
    // destructors kill the helpers that still run.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < Writers; ++w) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // All helpers are started before the first is waited for; waiting inside this loop would
        // run them one after another and test nothing. Each gets its own prefix, so no two write
        // the same name.
        process->start(helper, {QString("w%1").arg(w), QString::number(ValuesEach)});
        writers.push_back(std::move(process));
    }
    for (auto &process : writers) {
        QVERIFY2(process->waitForFinished(60000), qPrintable(process->errorString()));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }

    auto registry = openSettings();
    for (int w = 0; w < Writers; ++w) {
        for (int i = 0; i < ValuesEach; ++i) {
            const std::string name = QString("w%1-%2").arg(w).arg(i).toStdString();
            QVERIFY2(registry->valueExists(name), name.c_str());
            QCOMPARE(registry->readString(name), std::to_string(i));
        }
    }
    // Finding each value isn't enough, as a doubled line would be found too. The count of lines
    // that begin with "w must be exactly 240.
    QCOMPARE(readOptionsFile().count("\n\"w"), Writers * ValuesEach);
}

void TestRegistry::lockOfADeadWriterIsTakenOver()
{
    QProcess holder;
    holder.start(QCoreApplication::applicationDirPath() + "/regwriter", {"--hold-lock"});
    // The helper prints its line once it has the lock. Killing it earlier could leave no lock
    // behind to take over.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAll(), "locked\n");
    // kill() gives the helper no chance to clean up, so the lock file stays, as after a crash.
    // Waiting for the end matters too: until then its process still exists and the lock would have
    // a living owner.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(QFile::exists(optionsFilePath() + ".lock"));

    QElapsedTimer timer;
    timer.start();
    openSettings()->writeString("v", "1");
    // Taking over has to happen at once. A writer that sat out a timeout first would succeed as
    // well, but freeze the program for that long.
    QVERIFY2(timer.elapsed() < 2000, "waited for the lock of a program that is gone");
    QCOMPARE(openSettings()->readString("v"), "1");
    // The new owner removes the lock file after its write, so the next writer finds nothing to
    // take over.
    QVERIFY(!QFile::exists(optionsFilePath() + ".lock"));
}

// Needs an application object without a display: applicationDirPath(), used to find the helper
// program, depends on one.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"

// The registry backend on Windows (platform/registry_win.cpp), in the real
// registry of the account it runs in (under CTest: a scratch Wine prefix's).
// What a write stores is what the system's own registry tool (reg.exe,
// another program) then lists and exports; what that tool stores is what the
// reads find, with every type the settings can meet; names match in any
// case; one key is seen alike by every handle and program; a missing key is
// made on open with create; a key that cannot be opened makes every value
// missing and every write fail with the open's reason.
//
// Free of Qt like the backend, so that it runs before a Qt for Windows is
// built; each case is a row of a table, and a failed check names its row.

#include "exception.h"
#include "registry.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using platform::ValueType;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The same key in two spellings: KeyPath is relative to the root, as the Windows calls and openKey
// take it; KeyName starts with the root's full name, as reg.exe takes it and the backend's error
// texts print it. The two must change together.
const std::string KeyPath = "Software\\Halvorn\\Moravel";
const std::string KeyName = "HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel";
// A component longer than the registry allows (255 characters): no key of
// that name can be made or opened, whatever the rights.
const std::string UnopenablePath = "Software\\Halvorn\\" + std::string(300, 'x');

// Counts failed checks and escaped exceptions over the whole run; run compares it before and after
// a case, and main turns it into the exit code.
int failures = 0;
std::string currentCase;

// A failed check is counted and printed but does not leave the case: the statements after it still
// run, so a case that cannot go on has to return by itself.
void check(bool ok, const std::string &what, int line)
{
    if (!ok) {
        ++failures;
        std::printf("FAIL %s (line %d): %s\n", currentCase.c_str(), line, what.c_str());
    }
}
#define CHECK(condition) check((condition), #condition, __LINE__)
// The first argument is expanded twice, once to compare and once to be shown, and both happen even
// when the check passes. A call written there therefore runs twice: a reg(...) starts the tool
// twice, an errorOf(...) repeats its operation. Its type needs a fitting overload of shown.
#define CHECK_EQUAL(actual, expected)                                                                                  \
    check((actual) == (expected), std::string(#actual " == " #expected ", got: ") + shown(actual), __LINE__)

std::string shown(const std::string &text)
{
    return '"' + text + '"';
}
// Two hex digits and a blank for each byte: {0x2a, 0, 0, 0} reads [2a 00 00 00 ], and no bytes
// read [].
std::string shown(const Bytes &bytes)
{
    std::string text;
    // Exactly two digits, the blank and the terminating NUL.
    char hex[4];
    for (std::uint8_t byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x ", byte);
        text += hex;
    }
    return '[' + text + ']';
}
// Takes the numbers; strings and Bytes go to the overloads above, which win over a template that
// matches equally well.
template <typename Number> std::string shown(Number number)
{
    return std::to_string(static_cast<long long>(number));
}

// An exception that leaves the case counts as one failure and ends only this case, so the
// remaining rows still run. PASS is printed only if the count of failures has not moved.
void run(const std::string &name, const std::function<void()> &testCase)
{
    currentCase = name;
    const int before = failures;
    try {
        testCase();
    } catch (const std::exception &error) {
        ++failures;
        std::printf("FAIL %s: unexpected exception: %s\n", name.c_str(), error.what());
    }
    if (failures == before)
        std::printf("PASS %s\n", name.c_str());
}

// ---- the system's side -----------------------------------------------------------

std::wstring wide(const std::string &text)
{
    // UTF-8 never needs more UTF-16 units than it has bytes, so this is always enough room; the
    // extra unit keeps the buffer from being empty for an empty text.
    std::wstring out(text.size() * 2 + 1, L'\0');
    // The length is passed explicitly, so no NUL is converted or counted. For an empty text the
    // call returns 0 and the result is resized to empty.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), int(out.size()));
    out.resize(std::size_t(length));
    return out;
}

// A text as the registry stores a string: UTF-16LE and its NUL.
Bytes stringData(const std::string &text)
{
    Bytes data;
    // The NUL is appended as a real unit so that the loop stores it too. "600" becomes 36 00 30 00
    // 30 00 00 00; a character beyond 16 bits comes as two units, each stored low byte first.
    for (wchar_t unit : wide(text) + L'\0') {
        data.push_back(std::uint8_t(unit & 0xFF));
        data.push_back(std::uint8_t(unit >> 8));
    }
    return data;
}

// Each case calls this first, so that no value of an earlier case is left. The results are ignored
// because the key may well be missing already. Only the last component goes; the Halvorn key above
// it stays.
void removeKey()
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, wide(KeyPath).c_str());
    ::RegDeleteKeyW(HKEY_CURRENT_USER, wide(KeyPath).c_str());
}

// Asks Windows directly instead of the backend, so that what the backend claims about the key can
// be checked independently.
bool keyExists()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, wide(KeyPath).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// Runs the system's registry tool (another program), straight, not through
// cmd (which would expand %...% in the arguments); its exit code and output.
struct ToolResult
{
    // Stays -1 when the pipe or the process could not be made, so a check for 0 fails then as
    // well.
    int code;
    std::string output;
};
ToolResult reg(const std::string &arguments)
{
    ToolResult result{-1, {}};
    // Makes both ends of the pipe inheritable, as the tool must receive the write end; the read
    // end is taken out of the inheritance again right after the pipe is made.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return result;
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it needs a buffer of its own and not a
    // constant. With no application name given, Windows takes the first word, reg, and searches
    // for the program.
    std::wstring commandLine = wide("reg " + arguments);
    // Handles must be inherited here, or the standard handles set in startup would mean nothing to
    // the tool.
    const bool started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(writeEnd);
    // This process's copy of the write end has to be closed by now: ReadFile reports the end of
    // the pipe only once the last write handle is gone, and the loop would otherwise wait forever
    // after the tool has ended.
    if (started) {
        char buffer[512];
        DWORD got = 0;
        // Reads to the end before waiting for the process. In the other order, output larger than
        // the pipe's buffer would block the tool while this side waits for it to exit.
        while (::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            result.output.append(buffer, got);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 1;
        ::GetExitCodeProcess(process.hProcess, &code);
        result.code = int(code);
        ::CloseHandle(process.hProcess);
        ::CloseHandle(process.hThread);
    }
    ::CloseHandle(readEnd);
    return result;
}

// The key as the system's tool exports it: a UTF-16 file, as regedit writes.
std::wstring exported()
{
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    // GetTempPathW returns the folder with its closing backslash, so the name follows directly.
    const std::wstring file = std::wstring(folder) + L"moravel-export.reg";
    std::string narrowFile(file.size(), '\0');
    for (std::size_t i = 0; i < file.size(); ++i)
        narrowFile[i] = char(file[i]); // the temporary folder's path is ASCII here
    // With /y the tool overwrites a file left from before instead of asking.
    const ToolResult result = reg("export " + KeyName + " \"" + narrowFile + "\" /y");
    CHECK_EQUAL(result.code, 0);
    std::wstring text;
    // Joins two bytes to a unit, low byte first: 22 00 gives a quotation mark. A byte order mark
    // would stay as the first unit, which does no harm because callers only search the text. If
    // the file cannot be opened, the text stays empty and their searches fail.
    if (FILE *in = ::_wfopen(file.c_str(), L"rb")) {
        int low, high;
        while ((low = std::fgetc(in)) != EOF && (high = std::fgetc(in)) != EOF)
            text += wchar_t(low | high << 8);
        std::fclose(in);
    }
    ::DeleteFileW(file.c_str());
    return text;
}

// ---- the backend's side ------------------------------------------------------------

std::unique_ptr<platform::Registry> open(bool canCreate = true)
{
    // The root is set before the key is opened, as KeyPath is relative to it. On failure the
    // registry object is dropped and null returned; a case that needs the object after a failed
    // open builds it by hand.
    auto registry = platform::createRegistry();
    registry->setRootKey(platform::RootKey::CurrentUser);
    if (!registry->openKey(KeyPath, canCreate))
        return nullptr;
    return registry;
}

// Catches only the backend's own exception; others pass on to run and count as unexpected. The
// text for no error makes a missing failure show up in the comparison.
std::string errorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const ERegistryException &error) {
        return error.what();
    }
    return "(no error)";
}

// ---- the cases -----------------------------------------------------------------------

struct Written
{
    // The kind picks which of text, integer and raw is written and read back; the other two are
    // fillers in that row.
    const char *name;
    enum { Text, Integer, Raw } kind;
    std::string text;
    std::int32_t integer;
    Bytes raw;
    ValueType type;
    Bytes data;
    const char *listed; // how reg query lists it: "<type>    <data>"; empty: not compared
    const wchar_t *exportLine;
};

void writesAreWhatTheSystemStores()
{
    // Data holds the exact bytes expected: -100 is 0xffffff9c and so stored as 9c ff ff ff. An
    // empty text still has its NUL, two zero bytes, while no raw bytes means a length of zero.
    const Written rows[] = {
        {"text", Written::Text, "600", 0, {}, ValueType::String, stringData("600"), "REG_SZ    600", L"\"v\"=\"600\""},
        {"Chinese text",
         Written::Text,
         "全部 600",
         0,
         {},
         ValueType::String,
         stringData("全部 600"),
         "",
         L"\"v\"=\"全部 600\""},
        {"empty text", Written::Text, "", 0, {}, ValueType::String, {0, 0}, "", L"\"v\"=\"\""},
        {"beyond 16 bits",
         Written::Text,
         "\U00020000x",
         0,
         {},
         ValueType::String,
         stringData("\U00020000x"),
         "",
         L"\"v\"=\"\U00020000x\""},
        {"dword",
         Written::Integer,
         "",
         42,
         {},
         ValueType::Dword,
         {0x2a, 0, 0, 0},
         "REG_DWORD    0x2a",
         L"\"v\"=dword:0000002a"},
        {"negative dword",
         Written::Integer,
         "",
         -100,
         {},
         ValueType::Dword,
         {0x9c, 0xff, 0xff, 0xff},
         "REG_DWORD    0xffffff9c",
         L"\"v\"=dword:ffffff9c"},
        {"eight raw bytes",
         Written::Raw,
         "",
         0,
         {1, 2, 3, 4, 5, 6, 7, 0x80},
         ValueType::Binary,
         {1, 2, 3, 4, 5, 6, 7, 0x80},
         "REG_BINARY    0102030405060780",
         L"\"v\"=hex:01,02,03,04,05,06,07,80"},
        {"no raw bytes", Written::Raw, "", 0, {}, ValueType::Binary, {}, "", L"\"v\"=hex:"},
    };
    for (const Written &row : rows) {
        run(std::string("writes are what the system stores: ") + row.name, [&row] {
            removeKey();
            {
                // The writing handle lives only in this block, so the tool and the second handle
                // below look at the key after it is gone.
                auto registry = open();
                CHECK(registry != nullptr);
                if (!registry)
                    return;
                if (row.kind == Written::Text)
                    registry->writeString("v", row.text);
                else if (row.kind == Written::Integer)
                    registry->writeInteger("v", row.integer);
                else
                    registry->writeBinary("v", row.raw);
            }
            // A row without a listing is still covered by the export and by the type and bytes
            // read back below.
            if (*row.listed) {
                const ToolResult query = reg("query " + KeyName + " /v v");
                CHECK_EQUAL(query.code, 0);
                CHECK(query.output.find(std::string("v    ") + row.listed) != std::string::npos);
            }
            CHECK(exported().find(row.exportLine) != std::wstring::npos);

            // Opened without create: the key must exist from the write above.
            auto registry = open(false);
            CHECK(registry != nullptr);
            if (!registry)
                return;
            CHECK(registry->valueType("v") == row.type);
            CHECK_EQUAL(registry->readData("v"), row.data);
            if (row.kind == Written::Text)
                CHECK_EQUAL(registry->readString("v"), row.text);
            else if (row.kind == Written::Integer)
                CHECK_EQUAL(registry->readInteger("v"), row.integer);
            else
                CHECK_EQUAL(registry->readBinary("v", row.raw.size()), row.raw);
        });
    }
}

void textsComeBackExactly()
{
    const std::pair<const char *, std::string> rows[] = {
        {"line ends", "a\nb\r\nc"},
        {"tab, quotes and backslashes", "\t\"x\" \\y\\"},
        {"blanks around", "  600 "},
    };
    for (const auto &[name, text] : rows) {
        // A structured binding cannot be captured directly by reference in C++17, hence the
        // capture with an initializer.
        run(std::string("texts come back exactly: ") + name, [&text = text] {
            removeKey();
            // The temporary registry is destroyed at the end of this statement, before the next
            // one opens the key again.
            open()->writeString("tmTest", text);
            auto registry = open(false);
            CHECK_EQUAL(registry->readString("tmTest"), text);
            // Compares the stored bytes as well: a conversion of line ends done on writing and
            // undone on reading would pass the check above.
            CHECK_EQUAL(registry->readData("tmTest"), stringData(text));
        });
    }
}

struct Stored
{
    const char *name;
    const char *regType, *regData;
    ValueType type;
    Bytes data;
    const char *text; // what readString gives; null: it fails as of another type
};

void valuesAnotherProgramStoresAreRead()
{
    // 600 is 0x258, hence 58 02 and zeros, four bytes for a dword and eight for a qword. In the
    // several texts, \0 is reg.exe's separator: a and b each get a NUL, and one more NUL closes
    // the list.
    const Stored rows[] = {
        {"text", "REG_SZ", "600", ValueType::String, stringData("600"), "600"},
        {"expandable text, unexpanded", "REG_EXPAND_SZ", "%PATH%;x", ValueType::ExpandString, stringData("%PATH%;x"),
         "%PATH%;x"},
        {"dword", "REG_DWORD", "600", ValueType::Dword, {0x58, 2, 0, 0}, nullptr},
        {"raw bytes", "REG_BINARY", "0102ff", ValueType::Binary, {1, 2, 0xff}, nullptr},
        {"several texts", "REG_MULTI_SZ", "a\\0b", ValueType::MultiString, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}, nullptr},
        {"qword", "REG_QWORD", "600", ValueType::Qword, {0x58, 2, 0, 0, 0, 0, 0, 0}, nullptr},
    };
    for (const Stored &row : rows) {
        run(std::string("values another program stores are read: ") + row.name, [&row] {
            removeKey();
            // Open before the value comes: the handle sees it at once.
            auto registry = open();
            CHECK(!registry->valueExists("tmTest"));
            const ToolResult add =
                reg("add " + KeyName + " /v tmTest /t " + row.regType + " /d \"" + row.regData + "\" /f");
            CHECK_EQUAL(add.code, 0);
            CHECK(registry->valueExists("tmTest"));
            CHECK(registry->valueType("tmTest") == row.type);
            CHECK_EQUAL(registry->readData("tmTest"), row.data);
            if (row.text)
                CHECK_EQUAL(registry->readString("tmTest"), std::string(row.text));
            else
                CHECK_EQUAL(errorOf([&] { registry->readString("tmTest"); }),
                            std::string("注册表值 \"tmTest\" 的数据类型不正确"));
        });
    }
}

void readsOfAnotherTypeFailNamingTheValue()
{
    struct Row
    {
        const char *name, *regType, *regData, *read;
    };
    // The data contain no blanks, as they go to the tool unquoted. Seven bytes have the right type
    // but the wrong length, and are expected to fail with the same message as a wrong type.
    const Row rows[] = {
        {"text read as a dword", "REG_SZ", "1", "integer"},
        {"text read as 8 bytes", "REG_SZ", "12345678", "binary8"},
        {"dword read as 8 bytes", "REG_DWORD", "1", "binary8"},
        {"7 bytes read as 8", "REG_BINARY", "01020304050607", "binary8"},
        {"qword read as a dword", "REG_QWORD", "1", "integer"},
        {"several texts read as text", "REG_MULTI_SZ", "a", "string"},
    };
    for (const Row &row : rows) {
        run(std::string("reads of another type fail naming the value: ") + row.name, [&row] {
            removeKey();
            // The tool also makes the key, which is why the open below can do without create.
            reg("add " + KeyName + " /v tmDelay /t " + row.regType + " /d " + row.regData + " /f");
            auto registry = open(false);
            CHECK(registry != nullptr);
            const std::string read = row.read;
            CHECK_EQUAL(errorOf([&] {
                            if (read == "string")
                                registry->readString("tmDelay");
                            else if (read == "integer")
                                registry->readInteger("tmDelay");
                            else
                                registry->readBinary("tmDelay", 8);
                        }),
                        std::string("注册表值 \"tmDelay\" 的数据类型不正确"));
            // A missing value fails too, naming it.
            CHECK_EQUAL(errorOf([&] { registry->readString("tmTest"); }), std::string("注册表值 \"tmTest\" 不存在"));
        });
    }
}

void writeReplacesAnyTypeAndNamesMatchInAnyCase()
{
    run("a write replaces a value of any type, names match in any case", [] {
        removeKey();
        reg("add " + KeyName + " /v TMTEST /t REG_DWORD /d 600 /f");
        // The value is stored as TMTEST, written as tmtest and read as TmTest, so each step
        // depends on the case being ignored.
        auto registry = open(false);
        CHECK(registry->valueExists("tmTest"));
        registry->writeString("tmtest", "九十");
        CHECK_EQUAL(registry->readString("TmTest"), std::string("九十"));
        CHECK(registry->valueType("tmTest") == ValueType::String);
        // Lists the whole key: had the write made a second value beside the first, the old
        // REG_DWORD would still appear.
        const ToolResult query = reg("query " + KeyName);
        CHECK(query.output.find("REG_SZ") != std::string::npos);
        CHECK(query.output.find("REG_DWORD") == std::string::npos); // one value, now a string
    });
}

void everyHandleAndProgramSeesEveryWrite()
{
    run("every handle and program sees every write", [] {
        removeKey();
        // Stays open through the whole case while a second handle and the tool write, so its reads
        // must find values stored after it was opened.
        auto outer = open();
        CHECK(!outer->valueExists("isFirstUse"));
        {
            auto inner = open();
            inner->writeString("dataOT", "1");
            inner->writeString("isFirstUse", "false");
            CHECK_EQUAL(outer->readString("isFirstUse"), std::string("false"));
        }
        outer->writeString("tmTest", "600");
        const ToolResult query = reg("query " + KeyName);
        for (const char *line : {"dataOT    REG_SZ    1", "isFirstUse    REG_SZ    false", "tmTest    REG_SZ    600"})
            CHECK(query.output.find(line) != std::string::npos);
        reg("add " + KeyName + " /v tmDelay /t REG_SZ /d 250 /f");
        CHECK_EQUAL(outer->readString("tmDelay"), std::string("250"));
    });
}

void openCreatesTheMissingKey()
{
    run("open with create makes the missing key", [] {
        removeKey();
        CHECK(open(false) == nullptr);
        CHECK(!keyExists());
        // Built by hand because the case goes on using the object after its open has failed.
        auto registry = platform::createRegistry();
        registry->setRootKey(platform::RootKey::CurrentUser);
        CHECK(!registry->openKey(KeyPath, false));
        // rfind with position 0 tests for a prefix: it gives 0 only if the message starts so. What
        // follows the colon is not compared here.
        CHECK_EQUAL(errorOf([&] {
                        registry->writeString("isFirstUse", "false");
                    }).rfind("无法写入设置: 无法打开注册表项 \"" + KeyName + "\": ", 0),
                    std::size_t(0));
        // The same object opens again after its failure, and the write further down must then
        // succeed: the earlier error may not stick.
        CHECK(registry->openKey(KeyPath, true));
        CHECK(keyExists());
        CHECK_EQUAL(reg("query " + KeyName).code, 0);
        CHECK(!registry->valueExists("isFirstUse"));
        registry->writeString("isFirstUse", "false");
        CHECK(reg("query " + KeyName + " /v isFirstUse").output.find("false") != std::string::npos);
    });
}

void keyThatCannotBeOpenedMakesValuesMissingAndWritesFail()
{
    run("a key that cannot be opened: values missing, writes fail with the open's reason", [] {
        removeKey();
        auto registry = platform::createRegistry();
        registry->setRootKey(platform::RootKey::CurrentUser);
        // Even with create allowed this open must fail, since a component of 300 characters
        // exceeds the limit of 255.
        CHECK(!registry->openKey(UnopenablePath, true));
        CHECK(!registry->valueExists("isFirstUse"));
        CHECK_EQUAL(errorOf([&] { registry->readString("isFirstUse"); }),
                    std::string("注册表值 \"isFirstUse\" 不存在"));
        const std::string expected = "无法写入设置: 无法打开注册表项 \"HKEY_CURRENT_USER\\" + UnopenablePath + "\": ";
        const std::string error = errorOf([&] { registry->writeString("isFirstUse", "false"); });
        // The length check makes sure that a reason follows the prefix, without fixing its
        // wording.
        CHECK(error.rfind(expected, 0) == 0 && error.size() > expected.size()); // and the system's words
        CHECK(!keyExists());                                                    // nothing made on the way
    });
}

} // namespace

// The cases do not depend on their order, as each removes the key itself; the last removeKey
// cleans up after the final one. The exit code is 1 if anything failed, which is how CTest sees
// it.
int main()
{
    writesAreWhatTheSystemStores();
    textsComeBackExactly();
    valuesAnotherProgramStoresAreRead();
    readsOfAnotherTypeFailNamingTheValue();
    writeReplacesAnyTypeAndNamesMatchInAnyCase();
    everyHandleAndProgramSeesEveryWrite();
    openCreatesTheMissingKey();
    keyThatCannotBeOpenedMakesValuesMissingAndWritesFail();
    removeKey();
    std::printf("%s: %d failed\n", failures ? "FAIL" : "PASS", failures);
    return failures ? 1 : 0;
}

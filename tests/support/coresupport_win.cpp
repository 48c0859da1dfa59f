// The test programs' way into the options key on Windows: the real registry
// of the account (a scratch Wine prefix's, under CTest), written as a person
// would with the registry editor, types included; and the process's processor
// time. Apart from the tests' own files so that no test meets the macros of
// <windows.h> (VK_RETURN, min and max among them).

#include "registry_notation.h"
#include "settings.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

#include <windows.h>

namespace {
// Owns the characters that KeyPath points into, so it must stay declared before it and live as
// long.
const std::wstring KeyPathText = QString::fromLatin1(Settings::KeyPath).toStdWString();
const wchar_t *const KeyPath = KeyPathText.c_str();
const QString Section = QString::fromLatin1(Settings::KeyName);
} // namespace

void removeOptionsKey()
{
    const LSTATUS result = ::RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath);
    // The tree call may already have taken the key itself, so this second delete may find nothing
    // and its result is dropped.
    if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND)
        (void)::RegDeleteKeyW(HKEY_CURRENT_USER, KeyPath);
    // A key that was never there counts as removed, so callers need not check first.
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        qFatal("cannot remove HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel: error %ld", long(result));
}

bool optionsKeyExists()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

void importOptions(const QByteArray &notation)
{
    // Values stored earlier would otherwise survive beside the imported ones.
    removeOptionsKey();
    platform::notation::Document document;
    try {
        document = platform::notation::Document::parse(notation, Section);
    } catch (const platform::notation::ParseError &error) {
        qFatal("options to import, line %d: %s", error.line, qPrintable(error.reason));
    }
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          &key, nullptr)
        != ERROR_SUCCESS)
        qFatal("cannot create HKEY_CURRENT_USER\\Software\\Halvorn\\Moravel");
    // Type and bytes go in as parsed, with no conversion; the size passed is in bytes, not
    // characters. A document without values still leaves an empty key behind.
    for (const QString &name : document.names()) {
        const platform::notation::Value *value = document.find(name);
        const LSTATUS result =
            ::RegSetValueExW(key, reinterpret_cast<const wchar_t *>(name.utf16()), 0, value->type,
                             reinterpret_cast<const BYTE *>(value->data.constData()), DWORD(value->data.size()));
        if (result != ERROR_SUCCESS)
            qFatal("cannot store %s: error %ld", qPrintable(name), long(result));
    }
    ::RegCloseKey(key);
}

// Both directions first delete the parent and everything under it, so lifting the block leaves no
// options stored either.
void blockOptionsKey(bool blocked)
{
    removeOptionsKey();
    const wchar_t parentPath[] = L"Software\\Halvorn";
    // The parent has to go first: creating a key that exists merely opens it and ignores the
    // volatile option, so nothing would be blocked.
    const LSTATUS removed = ::RegDeleteTreeW(HKEY_CURRENT_USER, parentPath);
    if (removed == ERROR_SUCCESS)
        (void)::RegDeleteKeyW(HKEY_CURRENT_USER, parentPath);
    else if (removed != ERROR_FILE_NOT_FOUND)
        qFatal("cannot remove HKEY_CURRENT_USER\\Software\\Halvorn: error %ld", long(removed));
    if (!blocked)
        return;
    HKEY parent = nullptr;
    // Closing the handle keeps the key, and a non-volatile child such as importOptions creates is
    // then refused.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, parentPath, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          &parent, nullptr)
        != ERROR_SUCCESS)
        qFatal("cannot create a volatile HKEY_CURRENT_USER\\Software\\Halvorn");
    ::RegCloseKey(parent);
}

double processorTimeMs()
{
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
        qFatal("GetProcessTimes failed: error %lu", ::GetLastError());
    // Both in units of 100 ns.
    const auto ticks = [](const FILETIME &time) {
        // Widened before the shift, which would overflow 32 bits: high 1 and low 0 give 4294967296
        // ticks.
        return double((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    };
    // 10000 ticks make a millisecond: 150000 kernel and 50000 user ticks give 20.0.
    return (ticks(kernel) + ticks(user)) / 10000.0;
}

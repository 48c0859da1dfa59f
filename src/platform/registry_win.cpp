/*
 * The registry on Windows: the system's own, through the Win32 registry API.
 * The system keeps the types, matches value names without regard to case and
 * makes every write visible to every other handle and program at once, so
 * this backend only translates: UTF-8 names and texts to UTF-16 and back, the
 * types the reads expect, and the system's error codes to messages that name
 * the key and the system's reason.
 */

#include "exception.h"
#include "registry.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {
namespace {

std::wstring toWide(const std::string &text)
{
    if (text.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

std::string toUtf8(const wchar_t *text, std::size_t size)
{
    if (size == 0)
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, int(size), nullptr, 0, nullptr, nullptr);
    std::string narrow(std::size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, int(size), narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::string quoted(const std::string &text)
{
    return '"' + text + '"';
}

// The system's own text for an error code, in the system's language.
std::string systemReason(LSTATUS error)
{
    wchar_t *text = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, DWORD(error), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::string reason = text ? toUtf8(text, length) : std::string();
    if (text)
        ::LocalFree(text);
    while (!reason.empty()
           && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    if (reason.empty())
        reason = "错误代码 " + std::to_string(error);
    return reason;
}

[[noreturn]] void fail(const std::string &message)
{
    throw ERegistryException(message);
}

struct Value
{
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> data;
};

class WinRegistry final : public Registry
{
public:
    ~WinRegistry() override { closeKey(); }

    // HKEY_CURRENT_USER is the only root there is.
    void setRootKey(RootKey) override { closeKey(); }

    bool openKey(const std::string &path, bool canCreate) override
    {
        closeKey();
        const std::wstring wide = toWide(path);
        HKEY key = nullptr;
        const LSTATUS result = canCreate
                                   ? ::RegCreateKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, nullptr,
                                                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                                   : ::RegOpenKeyExW(HKEY_CURRENT_USER, wide.c_str(), 0, KEY_ALL_ACCESS, &key);
        const std::string name = "HKEY_CURRENT_USER\\" + path;
        if (result != ERROR_SUCCESS) {
            m_failure = "无法打开注册表项 " + quoted(name) + ": " + systemReason(result);
            return false;
        }
        m_key = key;
        m_name = name;
        return true;
    }

    void closeKey() override
    {
        if (m_key)
            ::RegCloseKey(m_key);
        m_key = nullptr;
        m_name.clear();
        m_failure = "没有打开的注册表项";
    }

    std::string location() const override { return m_name.empty() ? std::string() : "注册表项 " + quoted(m_name); }

    bool valueExists(const std::string &name) override
    {
        if (!m_key)
            return false;
        return ::RegQueryValueExW(m_key, toWide(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    }

    ValueType valueType(const std::string &name) override { return ValueType(existing(name).type); }

    std::string readString(const std::string &name) override
    {
        const Value value = existing(name);
        if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
            wrongType(name);
        // Up to the first NUL; a stray odd byte at the end is no character.
        const auto *units = reinterpret_cast<const wchar_t *>(value.data.data());
        std::size_t count = value.data.size() / 2, length = 0;
        while (length < count && units[length] != L'\0')
            ++length;
        return toUtf8(units, length);
    }

    std::int32_t readInteger(const std::string &name) override
    {
        const Value value = existing(name);
        if (value.type != REG_DWORD || value.data.size() != 4)
            wrongType(name);
        return std::int32_t(std::uint32_t(value.data[0]) | std::uint32_t(value.data[1]) << 8
                            | std::uint32_t(value.data[2]) << 16 | std::uint32_t(value.data[3]) << 24);
    }

    std::vector<std::uint8_t> readBinary(const std::string &name, std::size_t size) override
    {
        Value value = existing(name);
        if (value.type != REG_BINARY || value.data.size() != size)
            wrongType(name);
        return std::move(value.data);
    }

    std::vector<std::uint8_t> readData(const std::string &name) override { return existing(name).data; }

    void writeString(const std::string &name, const std::string &value) override
    {
        // The text and its terminating NUL, as the system stores a string.
        std::wstring wide = toWide(value);
        wide.push_back(L'\0');
        write(name, REG_SZ, reinterpret_cast<const BYTE *>(wide.data()), wide.size() * sizeof(wchar_t));
    }

    void writeInteger(const std::string &name, std::int32_t value) override
    {
        const auto bits = std::uint32_t(value);
        const BYTE data[4] = {BYTE(bits), BYTE(bits >> 8), BYTE(bits >> 16), BYTE(bits >> 24)};
        write(name, REG_DWORD, data, sizeof data);
    }

    void writeBinary(const std::string &name, const std::vector<std::uint8_t> &data) override
    {
        write(name, REG_BINARY, data.data(), data.size());
    }

    // The registry has no transaction that Windows 7 (Wine) offers for one
    // key, so the values go one by one, in order.
    bool writeStrings(const std::vector<std::pair<std::string, std::string>> &values,
                      const std::string &onlyIfBlank) override
    {
        if (!onlyIfBlank.empty() && valueExists(onlyIfBlank)
            && (valueType(onlyIfBlank) != ValueType::String || !readString(onlyIfBlank).empty()))
            return false;
        for (const auto &[name, text] : values)
            writeString(name, text);
        return true;
    }

private:
    // The value's type and bytes; throws when it is missing or cannot be read.
    Value existing(const std::string &name) const
    {
        if (!m_key)
            missing(name);
        const std::wstring wide = toWide(name);
        Value value;
        DWORD size = 0;
        LSTATUS result = ::RegQueryValueExW(m_key, wide.c_str(), nullptr, &value.type, nullptr, &size);
        // Another writer may make the value longer between the two calls.
        while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
            value.data.resize(size);
            DWORD got = size;
            result = ::RegQueryValueExW(m_key, wide.c_str(), nullptr, &value.type, value.data.data(), &got);
            if (result == ERROR_SUCCESS) {
                value.data.resize(got);
                return value;
            }
            size = got > size ? got : size + 64;
        }
        if (result == ERROR_FILE_NOT_FOUND)
            missing(name);
        fail("无法读取注册表值 " + quoted(name) + " (" + quoted(m_name) + "): " + systemReason(result));
    }

    [[noreturn]] static void missing(const std::string &name) { fail("注册表值 " + quoted(name) + " 不存在"); }

    [[noreturn]] static void wrongType(const std::string &name)
    {
        fail("注册表值 " + quoted(name) + " 的数据类型不正确");
    }

    void write(const std::string &name, DWORD type, const BYTE *data, std::size_t size)
    {
        if (!m_key)
            fail("无法写入设置: " + m_failure);
        const LSTATUS result = ::RegSetValueExW(m_key, toWide(name).c_str(), 0, type, data, DWORD(size));
        if (result != ERROR_SUCCESS)
            fail("无法写入注册表项 " + quoted(m_name) + ": " + systemReason(result));
    }

    HKEY m_key = nullptr;
    std::string m_name;                           // the open key, from its root
    std::string m_failure = "没有打开的注册表项"; // why no key is open
};

} // namespace

std::unique_ptr<Registry> createRegistry()
{
    return std::make_unique<WinRegistry>();
}

} // namespace platform

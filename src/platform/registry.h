#pragma once

// A per-user registry with the semantics the settings rely on: typed values
// under a key, open-with-create, and a failed open that makes every value
// missing and every write fail. Deliberately free of Qt types so that a
// backend over the native Windows registry can sit behind the same interface.
//
// The Linux backend keeps each key in a text file in the notation of a
// Windows registry export, under $XDG_CONFIG_HOME (see registry_file.cpp).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class RootKey { CurrentUser };

// Value types, numbered as the Windows registry numbers them.
enum class ValueType : std::uint32_t {
    None = 0,
    String = 1,       // REG_SZ
    ExpandString = 2, // REG_EXPAND_SZ
    Binary = 3,       // REG_BINARY
    Dword = 4,        // REG_DWORD
    MultiString = 7,  // REG_MULTI_SZ
    Qword = 11,       // REG_QWORD
};

class Registry
{
public:
    virtual ~Registry() = default;

    virtual void setRootKey(RootKey root) = 0;
    // Opens `path` (components separated by '\'); creates what is missing when
    // `canCreate`. Returns whether a key is now open.
    virtual bool openKey(const std::string &path, bool canCreate) = 0;
    virtual void closeKey() = 0;

    // All reads throw ERegistryException when the value is missing, has
    // another type than the read expects, or the store cannot be read.
    virtual bool valueExists(const std::string &name) = 0;
    virtual ValueType valueType(const std::string &name) = 0;
    virtual std::string readString(const std::string &name) = 0;  // String, ExpandString; UTF-8, up to the first NUL
    virtual std::int32_t readInteger(const std::string &name) = 0; // Dword
    virtual std::vector<std::uint8_t> readBinary(const std::string &name, std::size_t size) = 0; // any type, exactly `size` bytes of data

    // Writes throw ERegistryException (naming the file and the system's
    // reason) when no key is open or the store refuses.
    virtual void writeString(const std::string &name, const std::string &value) = 0;
    virtual void writeInteger(const std::string &name, std::int32_t value) = 0;
    virtual void writeBinary(const std::string &name, const std::vector<std::uint8_t> &data) = 0;
};

// The registry of this machine's backend.
std::unique_ptr<Registry> createRegistry();

} // namespace platform

#pragma once

// A per-user registry with the semantics the settings rely on: typed values
// under a key, open-with-create, and a failed open that makes every value
// missing and every write fail. Deliberately free of Qt types so that a
// backend over the native Windows registry can sit behind the same interface.
//
// The Linux backend keeps each key in a text file in the notation of a
// Windows registry export (registry_notation.h), under $XDG_CONFIG_HOME
// (registry_linux.cpp, and registryfile/: where the file lives, the lock, the
// saving).
//
// Texts are UTF-8. Failures are ERegistryException with a Chinese message:
// a value of another type than a read expects names the value (and, on
// Linux, its file); anything about the store itself names the file (or key)
// and the system's reason.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class RootKey { CurrentUser };

// Value types, numbered as the Windows registry numbers them. Other numbers
// occur too (a value stored as hex(5) has type 5) and are kept as they are.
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
    // Opens `path` (components separated by '\', relative to the root) for
    // reading and writing; creates what is missing when `canCreate`. Returns
    // whether a key is now open. After a failed open no key is open: every
    // value is missing and every write throws, giving the reason of the open.
    virtual bool openKey(const std::string &path, bool canCreate) = 0;
    virtual void closeKey() = 0;
    // Where the open key is kept, as a message names it (the options file,
    // or the registry key); empty when no key is open.
    virtual std::string location() const = 0;

    // Reads made between holdReads(true) and holdReads(false) (holds nest)
    // share one look at the store: reads that belong together, as a drill
    // start's do, see one state of it and pay for one look, which on a home
    // on the network is what counts. The look is the first read's, or the
    // open's when the hold begins right after it; a write made through any
    // object of this program ends it. Reads outside a hold look afresh.
    virtual void holdReads(bool hold) { (void)hold; }

    // Value names match without regard to case, as in the Windows registry.
    // Every call sees what any writer (this process or another) stored last,
    // but for the reads held together (holdReads), which see their look.
    //
    // valueExists is false when no key is open. All calls here throw
    // ERegistryException when the store cannot be read or parsed; the reads
    // also throw when the value is missing or has another type than the read
    // expects ("wrong type", a message that names the value).
    virtual bool valueExists(const std::string &name) = 0;
    virtual ValueType valueType(const std::string &name) = 0;
    virtual std::string
    readString(const std::string &name) = 0; // String, ExpandString; up to the first NUL, unexpanded
    virtual std::int32_t readInteger(const std::string &name) = 0; // Dword of 4 bytes
    // Binary of exactly `size` bytes (the 8-byte double, date-time and currency reads).
    virtual std::vector<std::uint8_t> readBinary(const std::string &name, std::size_t size) = 0;
    // The stored bytes of a value of any type, as they are (String and
    // ExpandString as UTF-16LE with their NUL, Dword little-endian).
    virtual std::vector<std::uint8_t> readData(const std::string &name) = 0;

    // Each write replaces a value of the same name, whatever its type. Writes
    // throw ERegistryException (naming the file and the system's reason) when
    // no key is open or the store refuses.
    virtual void writeString(const std::string &name, const std::string &value) = 0;              // as String
    virtual void writeInteger(const std::string &name, std::int32_t value) = 0;                   // as Dword
    virtual void writeBinary(const std::string &name, const std::vector<std::uint8_t> &data) = 0; // as Binary

    // Writes every (name, text) pair as String in one change of the store: a
    // reader, or a program killed meanwhile, sees all of them or none. When
    // `onlyIfBlank` is not empty, the write is made only if the value of that
    // name is missing or an empty String at that moment (checked under the
    // same lock as the write), and nothing is written otherwise. Returns
    // whether it wrote; throws as the single writes do. A backend without
    // transactions may write the pairs one by one in order while it holds
    // the key, giving up the all-or-none part only.
    virtual bool writeStrings(const std::vector<std::pair<std::string, std::string>> &values,
                              const std::string &onlyIfBlank) = 0;
};

// The registry of this machine's backend.
std::unique_ptr<Registry> createRegistry();

} // namespace platform

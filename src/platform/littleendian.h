#pragma once

// Registry data keeps numbers as little-endian bytes (a dword, the 8-byte
// double, date-time and currency values, the UTF-16 units of a text), whatever
// the byte order of the machine reading it.

#include <cstddef>
#include <cstdint>

namespace platform {

// The number held in the first `size` bytes (at most 8) at `bytes`.
inline std::uint64_t loadLittleEndian(const void *bytes, std::size_t size)
{
    const auto *at = static_cast<const unsigned char *>(bytes);
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | at[i];
    return value;
}

// Puts the low `size` bytes (at most 8) of `value` at `bytes`.
inline void storeLittleEndian(std::uint64_t value, void *bytes, std::size_t size)
{
    auto *at = static_cast<unsigned char *>(bytes);
    for (std::size_t i = 0; i < size; ++i, value >>= 8)
        at[i] = static_cast<unsigned char>(value & 0xFF);
}

} // namespace platform

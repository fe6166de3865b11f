#pragma once

#include <cstdint>

namespace ondulo {

/// Writes the low `size` bytes of `value` at `out`, least significant first, as every file
/// format here stores its numbers.
inline void store_little_endian(std::uint8_t* out, std::uint64_t value, int size) {
    for (int b = 0; b < size; ++b)
        out[b] = static_cast<std::uint8_t>(value >> (8 * b));
}

/// Reads `size` bytes at `in`, least significant first.
inline std::uint64_t load_little_endian(const std::uint8_t* in, int size) {
    std::uint64_t value = 0;
    for (int b = 0; b < size; ++b)
        value |= std::uint64_t{in[b]} << (8 * b);
    return value;
}

} // namespace ondulo

#pragma once

#include <cstdint>
#include <string_view>

namespace ondulo {

/// Result of reading a typed number.
struct Text2IntResult {
    std::int32_t value = 0; ///< the number, or what was read up to the fault
    int position = 0;       ///< 0 for a valid number, else the 1-based position of the fault

    bool operator==(const Text2IntResult&) const = default;
};

/// Reads `text` (one byte per character) as a signed 32-bit integer, decimal or hexadecimal
/// ("$", "x", "X" or "0x" prefix), after leading blanks and one optional sign.
Text2IntResult Text2Int(std::string_view text);

} // namespace ondulo

/*
 * Reads typed text in one left-to-right pass: blanks, a sign, a base prefix, then digits gathered
 * in an unsigned value. A fault returns early with what was gathered and its position. The sign is
 * applied after the last digit, in 64 bits, so that negating cannot overflow.
 */
#include "settings/text2int.h"

namespace ondulo {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Positions are 1-based; `i` is a 0-based index.
constexpr int at(std::size_t i) {
    return static_cast<int>(i) + 1;
}

std::int32_t wrap(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

} // namespace

Text2IntResult Text2Int(std::string_view text) {
    if (text.empty())
        return {0, 1};
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    if (i >= text.size())
        return {0, at(text.size()) + (hex ? 1 : 0)};

    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit =
            hex ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return {wrap(value), at(i)};
        if (hex) {
            // Tested before multiplying: from at most 0x0FFFFFFF, value * 16 + 15 still fits 32
            // bits. Leading zeros therefore cost nothing.
            if (value > 0x0FFFFFFFu)
                return {wrap(value), at(i)};
            value = value * 16 + static_cast<std::uint32_t>(digit);
        } else {
            // A coarse limit: 214748364 * 10 + 9 = 2147483649 fits the unsigned value, and the
            // signed range is checked after the loop, where 2147483648 passes only with a minus.
            if (value > 214748364u)
                return {wrap(value), at(i)};
            value = value * 10 + static_cast<std::uint32_t>(digit);
        }
    }

    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value) : value;
    // Hex may fill all 32 bits: $FFFFFFFF is valid and gives -1.
    if (hex)
        return {wrap(signedValue), 0};
    if (signedValue > INT32_MAX || signedValue < INT32_MIN)
        return {wrap(signedValue), at(text.size())};
    return {static_cast<std::int32_t>(signedValue), 0};
}

} // namespace ondulo

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ondulo {

/// Builds the bytes of RIFF chunks in memory: little-endian numbers, four-character codes,
/// fixed-width names, and chunks whose size is filled in and whose odd length is padded.
class RiffBuilder {
public:
    void fourCC(std::string_view code) { bytes_.append(code.substr(0, 4)); }
    void u8(std::uint64_t value) { put(value, 1); }
    void u16(std::uint64_t value) { put(value, 2); }
    void u32(std::uint64_t value) { put(value, 4); }
    /// `text` in exactly `width` bytes: cut on a UTF-8 character's boundary so that at least
    /// one zero ends it, and padded with zeros.
    void fixedText(std::string_view text, std::size_t width);
    void raw(std::string_view bytes) { bytes_.append(bytes); }
    /// A chunk `code` holding `body`, with a zero byte after an odd body.
    void chunk(std::string_view code, std::string_view body);
    /// A LIST chunk of `type` holding `body` (chunks already built).
    void list(std::string_view type, std::string_view body);

    const std::string& bytes() const { return bytes_; }
    std::string take() { return std::move(bytes_); }

private:
    void put(std::uint64_t value, int size) {
        for (int b = 0; b < size; ++b)
            bytes_.push_back(static_cast<char>((value >> (8 * b)) & 0xFF));
    }
    std::string bytes_;
};

} // namespace ondulo

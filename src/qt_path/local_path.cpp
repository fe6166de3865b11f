/*
 * Converts file names between the system's bytes and Qt's UTF-16 without losing bytes that are not
 * UTF-8. `from_local_path` decodes one sequence at a time and turns each undecodable byte into a
 * lone low surrogate; `to_local_path` turns those back into single bytes and encodes the rest. The
 * round trip is exact because `decodeOne` refuses encoded surrogates, so an escape in the text can
 * only have come from a raw byte.
 */
#include "qt_path/local_path.h"

#include <cstdint>

namespace ondulo {

namespace {

// The code points that stand for bytes that are no UTF-8: U+DC80 + (byte − 0x80).
constexpr char16_t kEscapedFirst = 0xDC80;
constexpr char16_t kEscapedLast = 0xDCFF;

// The code point of the well-formed UTF-8 sequence at `at` and its length, or length 0.
std::pair<char32_t, std::size_t> decodeOne(const std::string& bytes, std::size_t at) {
    // `char` may be signed; the comparisons below need values from 0 to 255.
    const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t code = 0, least = 0;
    // C0 and C1 could only begin overlong forms, and leads above F4 would pass U+10FFFF. `least`
    // is the smallest code that needs this length.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u, least = 0x10000;
    } else {
        return {0, 0};
    }
    // A sequence cut off by the end of the name is refused before its missing bytes are read.
    if (at + length > bytes.size())
        return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0u) != 0x80)
            return {0, 0};
        code = code << 6 | (byte(at + k) & 0x3Fu);
    }
    // Overlong forms, surrogates and what lies beyond Unicode are no UTF-8.
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return {0, 0};
    // For example, D0 9F gives 0x10 << 6 | 0x1F, which is U+041F, with length 2.
    return {code, length};
}

// Expects a code that is no surrogate. U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string to_local_path(const QString& name) {
    std::string out;
    out.reserve(static_cast<std::size_t>(name.size()));
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        // Pairs are tested before escapes, since a pair's second half may lie in the escape range:
        // U+1F480 is D83D DC80, and its DC80 must not become the byte 80.
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, name[++i].unicode()));
        } else if (unit >= kEscapedFirst && unit <= kEscapedLast) {
            out += static_cast<char>(unit - kEscapedFirst + 0x80);
        } else if (QChar::isSurrogate(unit)) {
            // Any other lone surrogate has no UTF-8 form and is written as U+FFFD, so such a name
            // does not come back unchanged.
            appendUtf8(out, QChar::ReplacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QString from_local_path(const std::string& path) {
    QString text;
    text.reserve(static_cast<qsizetype>(path.size()));
    for (std::size_t at = 0; at < path.size();) {
        const auto [code, length] = decodeOne(path, at);
        if (length == 0) {
            // The byte E9 becomes U+DCE9. Only one byte is passed over, so a valid sequence
            // starting right after it is still decoded.
            text += QChar(
                static_cast<char16_t>(kEscapedFirst + static_cast<std::uint8_t>(path[at]) - 0x80));
            ++at;
        } else {
            text += QString::fromUcs4(&code, 1);
            at += length;
        }
    }
    return text;
}

} // namespace ondulo

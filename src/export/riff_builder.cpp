#include "export/riff_builder.h"

namespace ondulo {

void RiffBuilder::fixedText(std::string_view text, std::size_t width) {
    std::size_t length = std::min(text.size(), width - 1);
    // Never half a character: back up over UTF-8 continuation bytes to a character's start.
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    bytes_.append(text.substr(0, length));
    bytes_.append(width - length, '\0');
}

void RiffBuilder::chunk(std::string_view code, std::string_view body) {
    fourCC(code);
    u32(body.size());
    bytes_.append(body);
    if (body.size() % 2 != 0)
        bytes_.push_back('\0');
}

void RiffBuilder::list(std::string_view type, std::string_view body) {
    fourCC("LIST");
    u32(body.size() + 4);
    fourCC(type);
    bytes_.append(body);
}

} // namespace ondulo

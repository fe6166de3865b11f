#include "bitmap/bitmap_reader.h"

#include "fileio/little_endian.h"
#include "fileio/stream_error.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace ondulo {

namespace {

constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::int64_t kCoreHeaderSize = 12;   // the oldest: 16-bit sizes, 3-byte colours
constexpr std::int64_t kMaskedHeaderSize = 52; // from here on the header holds the masks

StreamError notValid() {
    return StreamError("Bitmap image is not valid");
}

/// Little-endian fields of the file; a field past the end reads as the file ending early.
class Fields {
public:
    explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint32_t u8(std::int64_t at) const { return read(at, 1); }
    std::uint32_t u16(std::int64_t at) const { return read(at, 2); }
    std::uint32_t u32(std::int64_t at) const { return read(at, 4); }
    std::uint32_t read(std::int64_t at, int size) const {
        need(at + size);
        return static_cast<std::uint32_t>(
            load_little_endian(bytes_.data() + static_cast<std::size_t>(at), size));
    }
    void need(std::int64_t end) const {
        if (end > static_cast<std::int64_t>(bytes_.size()))
            throw StreamError::readError();
    }

private:
    std::span<const std::uint8_t> bytes_;
};

std::uint32_t compression(BitmapCompression c) {
    return static_cast<std::uint32_t>(c);
}

} // namespace

BitmapLayout read_bitmap_layout(std::span<const std::uint8_t> bytes) {
    const Fields f(bytes);
    f.need(kFileHeaderSize + 4);
    const std::int64_t headerSize = f.u32(kFileHeaderSize);
    if (headerSize < kCoreHeaderSize)
        throw notValid();
    f.need(kFileHeaderSize + headerSize);
    const std::int64_t h = kFileHeaderSize; // the information header
    BitmapLayout layout;
    layout.headerSize = headerSize;
    std::uint32_t colours = 0;
    std::int64_t colourSize = 4;
    if (headerSize == kCoreHeaderSize) {
        layout.width = static_cast<std::int16_t>(f.u16(h + 4));
        layout.height = static_cast<std::int16_t>(f.u16(h + 6));
        layout.planes = static_cast<int>(f.u16(h + 8));
        layout.bits = static_cast<int>(f.u16(h + 10));
        colourSize = 3;
    } else {
        // Later headers may stop after any field; the fields they leave out are zero.
        const auto field = [&](std::int64_t offset, int size) -> std::uint32_t {
            if (offset + size > headerSize)
                return 0;
            return size == 2 ? f.u16(h + offset) : f.u32(h + offset);
        };
        layout.width = static_cast<std::int32_t>(field(4, 4));
        layout.height = static_cast<std::int32_t>(field(8, 4));
        layout.planes = static_cast<int>(field(12, 2));
        layout.bits = static_cast<int>(field(14, 2));
        layout.compression = field(16, 4);
        colours = field(32, 4);
    }
    layout.topDown = layout.height < 0;
    layout.height = std::abs(layout.height);

    std::int64_t at = h + headerSize;
    layout.masked = layout.compression == compression(BitmapCompression::BitFields) ||
                    layout.compression == compression(BitmapCompression::AlphaBitFields);
    if (layout.masked) {
        std::int64_t masks = h + 40;
        if (headerSize < kMaskedHeaderSize) {
            masks = at;
            at += layout.compression == compression(BitmapCompression::AlphaBitFields) ? 16 : 12;
            f.need(at);
        }
        layout.redMask = f.u32(masks);
        layout.greenMask = f.u32(masks + 4);
        layout.blueMask = f.u32(masks + 8);
    }
    if (layout.bits >= 1 && layout.bits <= 8) {
        const std::uint32_t entries = colours != 0 ? colours : 1u << layout.bits;
        if (entries > 256)
            throw notValid();
        f.need(at + entries * colourSize);
        for (std::uint32_t i = 0; i < entries; ++i, at += colourSize)
            layout.palette.push_back(0xFF000000u | f.u8(at + 2) << 16 | f.u8(at + 1) << 8 |
                                     f.u8(at));
    }
    layout.pixelStart = std::max<std::int64_t>(f.u32(10), at);
    return layout;
}

bool run_length_coded(const BitmapLayout& layout) {
    return (layout.compression == compression(BitmapCompression::Rle8) && layout.bits == 8) ||
           (layout.compression == compression(BitmapCompression::Rle4) && layout.bits == 4);
}

// Pixels the codes skip keep colour 0, as they do on the system that defined the format.
std::vector<std::uint8_t> decode_run_lengths(std::span<const std::uint8_t> bytes,
                                             const BitmapLayout& layout) {
    const Fields f(bytes);
    const bool four = layout.compression == compression(BitmapCompression::Rle4);
    // As large as the toolkit's own reader would make a picture, and no larger.
    if (layout.width > kLargestPicture / layout.height)
        throw notValid();
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(layout.width * layout.height), 0);
    const auto entries = static_cast<std::uint32_t>(layout.palette.size());
    std::int64_t x = 0;
    std::int64_t row = 0; // counted from the bottom, as the rows are stored
    const auto put = [&](std::uint32_t index) {
        if (x < layout.width && row < layout.height && index < entries)
            indices[static_cast<std::size_t>((layout.height - 1 - row) * layout.width + x)] =
                static_cast<std::uint8_t>(index);
        ++x;
    };
    std::int64_t at = layout.pixelStart;
    while (row < layout.height) {
        const std::uint32_t count = f.u8(at);
        const std::uint32_t code = f.u8(at + 1);
        at += 2;
        if (count != 0) {
            // A run of one colour; in four bits, of two alternating ones.
            for (std::uint32_t i = 0; i < count; ++i)
                put(four ? (i % 2 == 0 ? code >> 4 : code & 0x0F) : code);
        } else if (code == 0) {
            x = 0;
            ++row;
        } else if (code == 1) {
            break;
        } else if (code == 2) {
            x += f.u8(at);
            row += f.u8(at + 1);
            at += 2;
        } else {
            // Literal pixels, padded to a whole number of 16-bit words.
            const std::int64_t count8 = four ? (code + 1) / 2 : code;
            f.need(at + count8 + (count8 & 1));
            for (std::uint32_t i = 0; i < code; ++i) {
                const std::uint32_t b = f.u8(at + (four ? i / 2 : i));
                put(four ? (i % 2 == 0 ? b >> 4 : b & 0x0F) : b);
            }
            at += count8 + (count8 & 1);
        }
    }
    return indices;
}

void check_complete(std::span<const std::uint8_t> bytes, const BitmapLayout& layout) {
    const std::int64_t rowBytes = (layout.width * layout.bits + 31) / 32 * 4;
    if (rowBytes > std::numeric_limits<std::int64_t>::max() / layout.height)
        throw StreamError::readError();
    Fields(bytes).need(layout.pixelStart + rowBytes * layout.height);
}

namespace {

// Whether a pixel value of a masked picture has no red, green or blue.
bool maskedBlack(std::uint32_t value, const BitmapLayout& layout) {
    return (value & (layout.redMask | layout.greenMask | layout.blueMask)) == 0;
}

// The kinds of uncompressed pixel data the toolkit's reader takes.
bool readable(const BitmapLayout& layout) {
    // The information headers it knows (the 52- and 56-byte ones widened to 108 by the
    // window), and one colour plane.
    switch (layout.headerSize) {
    case 12:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
        break;
    default:
        return false;
    }
    if (layout.planes != 1)
        return false;
    switch (layout.bits) {
    case 1:
    case 4:
    case 8:
    case 24:
        return layout.compression == compression(BitmapCompression::Rgb);
    case 16:
    case 32:
        return layout.compression == compression(BitmapCompression::Rgb) || layout.masked;
    default:
        return false;
    }
}

} // namespace

BlackMask read_black_mask(std::span<const std::uint8_t> bytes) {
    // The file header is read whole, then its signature checked, before the information
    // header is read: a short file of anything else is no bitmap, not a bitmap cut short.
    if (bytes.size() < static_cast<std::size_t>(kFileHeaderSize))
        throw StreamError::readError();
    if (bytes[0] != 'B' || bytes[1] != 'M')
        throw notValid();
    if (bytes.size() < static_cast<std::size_t>(kFileHeaderSize + kCoreHeaderSize))
        throw StreamError::readError();
    const BitmapLayout layout = read_bitmap_layout(bytes);
    if (layout.width <= 0 || layout.height <= 0)
        throw notValid();
    BlackMask black(static_cast<std::size_t>(kPictureColumns * kPictureRows), 0);
    const std::int64_t columns = std::min<std::int64_t>(layout.width, kPictureColumns);
    const std::int64_t rows = std::min<std::int64_t>(layout.height, kPictureRows);
    const auto colourBlack = [&layout](std::uint32_t index) {
        const std::uint32_t colour =
            index < layout.palette.size() ? layout.palette[index] : layout.palette.front();
        return (colour & 0xFFFFFF) == 0;
    };
    if (run_length_coded(layout)) {
        const std::vector<std::uint8_t> indices = decode_run_lengths(bytes, layout);
        for (std::int64_t y = 0; y < rows; ++y)
            for (std::int64_t x = 0; x < columns; ++x)
                black[static_cast<std::size_t>(y * kPictureColumns + x)] =
                    colourBlack(indices[static_cast<std::size_t>(y * layout.width + x)]) ? 1 : 0;
        return black;
    }
    check_complete(bytes, layout);
    // The toolkit's reader makes a 1-bit picture of bits, a 4- or 8-bit one of bytes, the
    // others of 32-bit pixels, refusing one larger than its limit.
    const std::int64_t lineBytes = layout.bits == 1   ? (layout.width + 31) / 32 * 4
                                   : layout.bits <= 8 ? (layout.width + 3) / 4 * 4
                                                      : layout.width * 4;
    if (!readable(layout) || lineBytes > kLargestPicture / layout.height)
        throw notValid();
    const Fields f(bytes);
    const std::int64_t rowBytes = (layout.width * layout.bits + 31) / 32 * 4;
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::int64_t stored = layout.topDown ? y : layout.height - 1 - y;
        const std::int64_t start = layout.pixelStart + stored * rowBytes;
        for (std::int64_t x = 0; x < columns; ++x) {
            bool isBlack = false;
            switch (layout.bits) {
            case 1:
            case 4:
            case 8: {
                const std::int64_t bit = x * layout.bits;
                const std::uint32_t byte = f.u8(start + bit / 8);
                const int shift = 8 - layout.bits - static_cast<int>(bit % 8);
                isBlack = colourBlack((byte >> shift) & ((1u << layout.bits) - 1));
                break;
            }
            case 16:
                isBlack = maskedBlack(f.u16(start + x * 2), layout);
                break;
            case 24:
                isBlack = f.u8(start + x * 3) == 0 && f.u8(start + x * 3 + 1) == 0 &&
                          f.u8(start + x * 3 + 2) == 0;
                break;
            default:
                isBlack = layout.masked ? maskedBlack(f.u32(start + x * 4), layout)
                                        : (f.u32(start + x * 4) & 0xFFFFFF) == 0;
                break;
            }
            black[static_cast<std::size_t>(y * kPictureColumns + x)] = isBlack ? 1 : 0;
        }
    }
    return black;
}

} // namespace ondulo

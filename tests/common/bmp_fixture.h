#pragma once

#include <QByteArray>
#include <functional>

/// How a fixture bitmap is laid out, as paint programs write them.
struct BmpLayout {
    enum Compression { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };
    int bits = 24;
    int width = 441;
    int height = 100;
    /// Colour-table entries of an indexed bitmap; 0 means all 2^bits.
    int paletteSize = 0;
    /// Rle8 and Rle4 go with 8 and 4 bits; BitFields with 16 bits means 5-6-5.
    Compression compression = Rgb;
};

/// The bytes of a Windows bitmap, written out field by field. Indexed pictures have a palette
/// of white (index 0), black (1) and grey; 16 bits are 5-5-5 (5-6-5 with bit fields); 24 and
/// 32 bits direct. Run-length rows start with three literal pixels, then runs; the last row
/// ends with the end-of-picture mark. `black(x, y)` chooses the pixels, y counted from the top.
inline QByteArray bmpBytes(const BmpLayout& layout, const std::function<bool(int, int)>& black) {
    const int bits = layout.bits;
    const int paletteSize =
        bits <= 8 ? (layout.paletteSize != 0 ? layout.paletteSize : 1 << bits) : 0;
    const bool rle = layout.compression == BmpLayout::Rle8 || layout.compression == BmpLayout::Rle4;
    const bool masks = layout.compression == BmpLayout::BitFields;
    const int rowBytes = ((layout.width * bits + 31) / 32) * 4;
    const int offset = 14 + 40 + 4 * paletteSize + (masks ? 12 : 0);

    QByteArray pixels;
    for (int y = layout.height - 1; y >= 0; --y) {
        if (rle) {
            const auto index = [&](int x) { return black(x, y) ? 1 : 0; };
            const bool four = layout.compression == BmpLayout::Rle4;
            pixels.append('\0').append('\3');
            if (four) {
                pixels.append(char(index(0) << 4 | index(1))).append(char(index(2) << 4));
            } else {
                pixels.append(char(index(0)))
                    .append(char(index(1)))
                    .append(char(index(2)))
                    .append('\0');
            }
            for (int x = 3; x < layout.width;) {
                int run = 1;
                while (x + run < layout.width && run < 255 && index(x + run) == index(x))
                    ++run;
                pixels.append(char(run)).append(char(four ? index(x) * 0x11 : index(x)));
                x += run;
            }
            pixels.append('\0').append(y == 0 ? '\1' : '\0');
            continue;
        }
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < layout.width; ++x) {
            const bool b = black(x, y);
            if (bits <= 8) {
                const int index = b ? 1 : 0;
                const int bit = x * bits;
                row[bit / 8] = char(row[bit / 8] | (index << (8 - bits - bit % 8)));
            } else if (bits == 16) {
                const int white = masks ? 0xFFFF : 0x7FFF;
                row[2 * x] = b ? char(0) : char(white & 0xFF);
                row[2 * x + 1] = b ? char(0) : char(white >> 8);
            } else {
                const int at = x * bits / 8;
                for (int c = 0; c < 3; ++c)
                    row[at + c] = b ? char(0) : char(255);
            }
        }
        pixels.append(row);
    }

    QByteArray out;
    const auto u16 = [&out](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    const auto u32 = [&out](qint64 v) {
        for (int b = 0; b < 4; ++b)
            out.append(char((v >> (8 * b)) & 0xFF));
    };
    out.append("BM");
    u32(offset + pixels.size());
    u32(0);
    u32(offset);
    u32(40);
    u32(layout.width);
    u32(layout.height);
    u16(1);
    u16(bits);
    u32(layout.compression);
    u32(pixels.size());
    u32(2835);
    u32(2835);
    u32(bits <= 8 && layout.paletteSize != 0 ? paletteSize : 0);
    u32(0);
    if (masks) {
        u32(0xF800);
        u32(0x07E0);
        u32(0x001F);
    }
    for (int i = 0; i < paletteSize; ++i) {
        const char level = i == 0 ? char(255) : i == 1 ? char(0) : char(128);
        out.append(level).append(level).append(level).append('\0');
    }
    out.append(pixels);
    return out;
}

/// An uncompressed bitmap with a full palette where it has one.
inline QByteArray bmpBytes(int bits, int width, int height,
                           const std::function<bool(int, int)>& black) {
    return bmpBytes(BmpLayout{bits, width, height, 0, BmpLayout::Rgb}, black);
}

/// Where the pixel data of a fixture bitmap begins.
inline int bmpPixelOffset(const QByteArray& bytes) {
    return int(quint8(bytes[10])) | int(quint8(bytes[11])) << 8 | int(quint8(bytes[12])) << 16;
}

/// A 32-bit picture with bit fields whose masks stand in an information header of
/// `headerSize` bytes: 52 (red, green, blue), 56 (and alpha) or 108 (and a colour space), as
/// paint programs write them. Row 30 is black, the rest white; rows above `transparentRows`
/// have alpha 0, the rest 255.
inline QByteArray maskedBitmap(int headerSize, int transparentRows = 0) {
    QByteArray out;
    const auto u16 = [&out](int v) { out.append(char(v & 0xFF)).append(char(v >> 8 & 0xFF)); };
    const auto u32 = [&out](quint32 v) {
        for (int b = 0; b < 4; ++b)
            out.append(char(v >> (8 * b) & 0xFF));
    };
    const int pixels = 441 * 100 * 4;
    out.append("BM");
    u32(14 + headerSize + pixels);
    u32(0);
    u32(14 + headerSize);
    u32(headerSize);
    u32(441);
    u32(100);
    u16(1);
    u16(32);
    u32(3); // bit fields
    u32(pixels);
    for (const quint32 v : {2835u, 2835u, 0u, 0u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu})
        u32(v);
    if (headerSize >= 56)
        u32(0xFF000000u);
    if (headerSize >= 108)
        out.append("BGRs").append(QByteArray(headerSize - 60, '\0'));
    for (int y = 99; y >= 0; --y) {
        for (int x = 0; x < 441; ++x) {
            const char colour = y == 30 ? char(0) : char(255);
            out.append(QByteArray(3, colour)).append(y < transparentRows ? char(0) : char(255));
        }
    }
    return out;
}

// A 32-bit picture with an alpha channel (bit fields with an alpha mask, as paint programs
// write them): rows 0..39 transparent white, row 30 transparent black, the rest opaque white.
inline QByteArray transparentTop() {
    return maskedBitmap(108, 40);
}

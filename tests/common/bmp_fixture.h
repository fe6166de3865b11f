#pragma once

#include <QByteArray>
#include <functional>

/// The bytes of an uncompressed Windows bitmap, written out field by field as paint programs
/// write them: 1, 4 and 8 bits with a palette of black and white (and grey), 24 and 32 bits
/// direct. `black(x, y)` chooses the pixels, y counted from the top.
inline QByteArray bmpBytes(int bits, int width, int height, const std::function<bool(int, int)>& black) {
    const int paletteSize = bits <= 8 ? (1 << bits) : 0;
    const int rowBytes = ((width * bits + 31) / 32) * 4;
    const int offset = 14 + 40 + 4 * paletteSize;
    QByteArray out;
    const auto u16 = [&out](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    const auto u32 = [&out](qint64 v) {
        for (int b = 0; b < 4; ++b)
            out.append(char((v >> (8 * b)) & 0xFF));
    };
    out.append("BM");
    u32(offset + rowBytes * height);
    u32(0);
    u32(offset);
    u32(40);
    u32(width);
    u32(height);
    u16(1);
    u16(bits);
    u32(0); // BI_RGB
    u32(rowBytes * height);
    u32(2835);
    u32(2835);
    u32(paletteSize);
    u32(0);
    // Palette: index 0 white, 1 black, the rest grey.
    for (int i = 0; i < paletteSize; ++i) {
        const char level = i == 0 ? char(255) : i == 1 ? char(0) : char(128);
        out.append(level).append(level).append(level).append('\0');
    }
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) {
            const bool b = black(x, y);
            if (bits <= 8) {
                const int index = b ? 1 : 0;
                const int bit = x * bits;
                row[bit / 8] = char(row[bit / 8] | (index << (8 - bits - bit % 8)));
            } else {
                const int at = x * bits / 8;
                for (int c = 0; c < 3; ++c)
                    row[at + c] = b ? char(0) : char(255);
            }
        }
        out.append(row);
    }
    return out;
}

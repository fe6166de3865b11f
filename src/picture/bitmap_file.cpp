#include "picture/bitmap_file.h"

#include "bitmap/bitmap_reader.h"

#include "fileio/input_file.h"

#include "fileio/little_endian.h"
#include "fileio/stream_writer.h"
#include "qt_path/local_path.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <unistd.h>

namespace ondulo {

namespace {

constexpr qint64 kFileHeaderSize = 14;
constexpr qint64 kCoreHeaderSize =
    12; // the oldest information header: 16-bit sizes, 3-byte colours
constexpr qint64 kInfoHeaderSize = 40;   // the common one, which the writer uses
constexpr qint64 kAlphaHeaderSize = 108; // the masks with alpha, and a colour space
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;

StreamError notValid() {
    return StreamError("Bitmap image is not valid");
}

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// The layout the picture is saved back in: the file's depth, colour table and 16-bit masks.
BitmapDepth depthOf(const BitmapLayout& layout) {
    BitmapDepth depth;
    depth.bitsPerPixel = layout.bits;
    for (const std::uint32_t colour : layout.palette)
        depth.palette.append(colour);
    if (layout.masked && layout.bits == 16) {
        depth.redMask = layout.redMask;
        depth.greenMask = layout.greenMask;
        depth.blueMask = layout.blueMask;
    }
    return depth;
}

// A run-length-coded picture as 8-bit indices into its colour table.
QImage runLengthImage(const QByteArray& bytes, const BitmapLayout& layout,
                      const BitmapDepth& depth) {
    const std::vector<std::uint8_t> indices = decode_run_lengths(bytesOf(bytes), layout);
    QImage image(static_cast<int>(layout.width), static_cast<int>(layout.height),
                 QImage::Format_Indexed8);
    if (image.isNull())
        throw notValid();
    image.setColorTable(depth.palette);
    for (int y = 0; y < image.height(); ++y)
        std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(y * layout.width), layout.width,
                    image.scanLine(y));
    return image;
}

// The toolkit's reader knows the 40-, 108- and 124-byte information headers, not the 52- and
// 56-byte ones between them, which only add the channel masks (and the alpha mask) to the
// 40-byte header in the places the 108-byte header has them. Such a header is widened to 108
// bytes, the added fields zero, and the pixels' offset moved with it.
QByteArray widenMaskHeader(const QByteArray& bytes, qint64 headerSize) {
    if (headerSize <= kInfoHeaderSize || headerSize >= kAlphaHeaderSize)
        return bytes;
    const qint64 growth = kAlphaHeaderSize - headerSize;
    QByteArray wide = bytes.left(kFileHeaderSize + headerSize);
    wide.append(QByteArray(growth, '\0'));
    wide.append(bytes.mid(kFileHeaderSize + headerSize));
    const auto put32 = [&wide](qint64 at, qint64 value) {
        store_little_endian(reinterpret_cast<std::uint8_t*>(wide.data() + at),
                            static_cast<std::uint32_t>(value), 4);
    };
    const auto get32 = [&bytes](qint64 at) {
        return static_cast<qint64>(
            load_little_endian(reinterpret_cast<const std::uint8_t*>(bytes.constData() + at), 4));
    };
    put32(2, get32(2) + growth);
    put32(10, get32(10) + growth);
    put32(kFileHeaderSize, kAlphaHeaderSize);
    return wide;
}

// ---------------------------------------------------------------------------------------------
// Writing

class Out {
public:
    void u8(std::uint32_t v) { bytes.append(static_cast<char>(v & 0xFF)); }
    void u16(std::uint32_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void put(std::uint32_t v, int size) {
        std::uint8_t field[4];
        store_little_endian(field, v, size);
        bytes.append(reinterpret_cast<const char*>(field), size);
    }
    QByteArray bytes;
};

int shiftOf(quint32 mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The channel value `c` (0..255) in a field of `mask`. A reader scales a field of n bits up
// by 256 / 2^n, so this takes the top bits and a saved picture reads back as it was shown.
std::uint32_t toField(int c, quint32 mask) {
    const int shift = shiftOf(mask);
    const std::uint64_t levels = (std::uint64_t{mask} >> shift) + 1;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(c) * levels) >> 8) << shift;
}

/// Finds each colour's palette index: the exact entry, else the nearest.
class PaletteIndex {
public:
    explicit PaletteIndex(const QList<QRgb>& palette) : palette_(palette) {}
    int operator()(QRgb c) {
        c |= 0xFF000000;
        const auto known = cache_.constFind(c);
        if (known != cache_.cend())
            return *known;
        int best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (int i = 0; i < palette_.size(); ++i) {
            const int dr = qRed(c) - qRed(palette_[i]);
            const int dg = qGreen(c) - qGreen(palette_[i]);
            const int db = qBlue(c) - qBlue(palette_[i]);
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        cache_.insert(c, best);
        return best;
    }

private:
    const QList<QRgb>& palette_;
    QHash<QRgb, int> cache_;
};

const QList<QRgb>& blackAndWhite() {
    static const QList<QRgb> palette{qRgb(0, 0, 0), qRgb(255, 255, 255)};
    return palette;
}

} // namespace

Bitmap load_bitmap(const QString& path) {
    const std::string local = to_local_path(path);
    const int fd = open_input_file(local);
    if (fd < 0)
        throw StreamError::cannotOpen(local, errno);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw StreamError::cannotOpen(local, EIO);
    }
    return decode_bitmap(file.readAll());
}

Bitmap decode_bitmap(const QByteArray& bytes) {
    // The file header is read whole, then its signature checked, before the information
    // header is read: a short file of anything else is no bitmap, not a bitmap cut short.
    if (bytes.size() < kFileHeaderSize)
        throw StreamError::readError();
    if (!bytes.startsWith("BM"))
        throw notValid();
    if (bytes.size() < kFileHeaderSize + kCoreHeaderSize)
        throw StreamError::readError();
    const BitmapLayout layout = read_bitmap_layout(bytesOf(bytes));
    if (layout.width <= 0 || layout.height <= 0)
        throw notValid();
    const BitmapDepth depth = depthOf(layout);
    if (run_length_coded(layout))
        return {runLengthImage(bytes, layout, depth), depth};
    // The reader would fill missing rows from memory never written: refuse such a file first.
    check_complete(bytesOf(bytes), layout);

    QBuffer buffer;
    buffer.setData(widenMaskHeader(bytes, layout.headerSize));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        throw reader.error() == QImageReader::DeviceError ? StreamError::readError() : notValid();
    // A pixel value beyond the file's colour table takes colour 0, as in run-length pictures:
    // the table is completed to every value the depth can hold.
    if (image.colorCount() > 0 && image.colorCount() < (1 << image.depth())) {
        QList<QRgb> table = image.colorTable();
        table.resize(qsizetype{1} << image.depth(), table.front());
        image.setColorTable(table);
    }
    return {std::move(image), depth};
}

QByteArray encode_bitmap(const QImage& picture, const BitmapDepth& depth) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    const int bits = depth.bitsPerPixel;
    const bool indexed = bits <= 8;
    const QList<QRgb>& palette =
        !indexed || !depth.palette.isEmpty() ? depth.palette : blackAndWhite();
    const bool masked = bits == 16 && !(depth.redMask == 0x7C00 && depth.greenMask == 0x03E0 &&
                                        depth.blueMask == 0x001F);
    // A picture with an alpha channel keeps it: a plain 32-bit header would have readers
    // (this one too) ignore the fourth byte, so it goes with the header that names its masks.
    const bool alpha = bits == 32 && picture.hasAlphaChannel();
    const qint64 header = alpha ? kAlphaHeaderSize : kInfoHeaderSize;
    const qint64 rowBytes = (qint64{image.width()} * bits + 31) / 32 * 4;
    const qint64 pixelStart =
        kFileHeaderSize + header + (masked ? 12 : 0) + (indexed ? 4 * palette.size() : 0);
    const qint64 pixelBytes = rowBytes * image.height();

    Out out;
    out.bytes.reserve(pixelStart + pixelBytes);
    out.u8('B');
    out.u8('M');
    out.u32(static_cast<std::uint32_t>(pixelStart + pixelBytes));
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(pixelStart));
    out.u32(static_cast<std::uint32_t>(header));
    out.u32(static_cast<std::uint32_t>(image.width()));
    out.u32(static_cast<std::uint32_t>(image.height()));
    out.u16(1);
    out.u16(static_cast<std::uint32_t>(bits));
    out.u32(masked || alpha ? kBitFields : kRgb);
    out.u32(static_cast<std::uint32_t>(pixelBytes));
    out.u32(static_cast<std::uint32_t>(image.dotsPerMeterX()));
    out.u32(static_cast<std::uint32_t>(image.dotsPerMeterY()));
    out.u32(indexed ? static_cast<std::uint32_t>(palette.size()) : 0);
    out.u32(0);
    if (masked) {
        out.u32(depth.redMask);
        out.u32(depth.greenMask);
        out.u32(depth.blueMask);
    }
    if (alpha) {
        for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            out.u32(mask);
        out.u32(0x73524742); // "sRGB": no end points or gammas follow
        for (int i = 0; i < 12; ++i)
            out.u32(0);
    }
    if (indexed) {
        for (const QRgb c : palette) {
            out.u8(static_cast<std::uint32_t>(qBlue(c)));
            out.u8(static_cast<std::uint32_t>(qGreen(c)));
            out.u8(static_cast<std::uint32_t>(qRed(c)));
            out.u8(0);
        }
    }

    PaletteIndex index(palette);
    QByteArray row(static_cast<qsizetype>(rowBytes), '\0');
    for (int y = image.height() - 1; y >= 0; --y) {
        row.fill('\0');
        auto* p = reinterpret_cast<std::uint8_t*>(row.data());
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                const int bit = x * bits;
                p[bit / 8] =
                    static_cast<std::uint8_t>(p[bit / 8] | index(c) << (8 - bits - bit % 8));
                break;
            }
            case 16: {
                const std::uint32_t v = toField(qRed(c), depth.redMask) |
                                        toField(qGreen(c), depth.greenMask) |
                                        toField(qBlue(c), depth.blueMask);
                p[2 * x] = static_cast<std::uint8_t>(v);
                p[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                break;
            }
            default: {
                const int size = bits / 8;
                p[size * x] = static_cast<std::uint8_t>(qBlue(c));
                p[size * x + 1] = static_cast<std::uint8_t>(qGreen(c));
                p[size * x + 2] = static_cast<std::uint8_t>(qRed(c));
                if (size == 4)
                    p[4 * x + 3] = static_cast<std::uint8_t>(qAlpha(c));
            }
            }
        }
        out.bytes.append(row);
    }
    return out.bytes;
}

void save_bitmap(const QImage& image, const QString& path, const BitmapDepth& depth) {
    save_bitmap(image, to_local_path(path), depth);
}

void save_bitmap(const QImage& image, const std::string& path, const BitmapDepth& depth) {
    const QByteArray bytes = encode_bitmap(image, depth);
    StreamWriter writer(path);
    writer.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    writer.commit();
}

} // namespace ondulo

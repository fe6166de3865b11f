// Any bytes opened as a bitmap and turned into envelope nodes. Every pixel must come from the
// file: decoding the same bytes twice gives the same picture.
#include "picture/bitmap_file.h"
#include "picture/canvas.h"

#include <QByteArray>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ondulo::Bitmap bitmap;
    try {
        bitmap = ondulo::decode_bitmap(bytes);
    } catch (const ondulo::StreamError&) {
        return 0;
    }
    if (ondulo::decode_bitmap(bytes).image != bitmap.image)
        std::abort();
    const ondulo::Canvas canvas(std::move(bitmap));
    for (int bits : {8, 16}) {
        const ondulo::EnvelopeNodes nodes = ondulo::extract_envelope(canvas.blackMask(), bits);
        for (int k = -1; k < ondulo::kPictureColumns; ++k)
            if (nodes[k] < 0 || nodes[k] > 32767)
                std::abort();
    }
    return 0;
}

#include "synth/envelope_nodes.h"

namespace ondulo {

EnvelopeNodes extract_envelope(const BlackMask& black, std::int32_t bitsPerSample) {
    EnvelopeNodes nodes;
    for (int x = 0; x < kPictureColumns; ++x) {
        for (int y = kPictureRows - 1; y >= 0; --y) {
            if (!black[static_cast<std::size_t>(y * kPictureColumns + x)])
                continue;
            const int level = kPictureRows - y;
            if (bitsPerSample == 8)
                nodes.set(x, static_cast<std::int16_t>(level * 127 / 100));
            else if (bitsPerSample == 16)
                nodes.set(x, static_cast<std::int16_t>(level * 32767 / 100));
            break;
        }
    }
    return nodes;
}

} // namespace ondulo

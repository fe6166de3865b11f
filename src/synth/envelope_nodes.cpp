/*
 * Turns the black pixels of the envelope picture into one amplitude per column, going through a
 * level in per cent that other code can also use directly.
 */
#include "synth/envelope_nodes.h"

#include "synth/sample_stats.h"

#include <algorithm>

namespace ondulo {

int column_level(const BlackMask& black, int column) {
    // Going up from the bottom row, the first hit decides: y = 99 gives 1, y = 0 gives 100.
    for (int y = kPictureRows - 1; y >= 0; --y)
        if (black[static_cast<std::size_t>(y * kPictureColumns + column)])
            return kPictureRows - y;
    return 0;
}

int highest_level(const BlackMask& black) {
    int highest = 0;
    for (int x = 0; x < kPictureColumns; ++x)
        highest = std::max(highest, column_level(black, x));
    return highest;
}

std::int16_t level_node(int level, std::int32_t bitsPerSample) {
    if (bitsPerSample != 8 && bitsPerSample != 16)
        return 0;
    // Integer division drops the fraction: level 50 at 8 bits gives 6350 / 100 = 63.
    return static_cast<std::int16_t>(level * full_scale(bitsPerSample) / 100);
}

EnvelopeNodes extract_envelope(const BlackMask& black, std::int32_t bitsPerSample) {
    EnvelopeNodes nodes;
    for (int x = 0; x < kPictureColumns; ++x)
        nodes.set(x, level_node(column_level(black, x), bitsPerSample));
    return nodes;
}

} // namespace ondulo

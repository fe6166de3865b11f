/*
 * Scales floating-point frames to 16 bits and mixes files of more than two channels down to
 * stereo.
 */
#include "player/sample_conversion.h"

#include <algorithm>
#include <cmath>

namespace ondulo {

namespace {

std::int16_t toSample(float value) {
    // 1.0 scales to 32768, one more than fits, and is clamped to 32767; -1.0 fits exactly.
    return static_cast<std::int16_t>(std::clamp(std::lrint(value * 32768.0f), -32768L, 32767L));
}

} // namespace

void to_played_samples(const float* in, int fileChannels, std::size_t frames, std::int16_t* out) {
    // With six channels each side sums five, its own and four common ones, so a share of 1/5 keeps
    // it within -1..1.
    const float share = fileChannels > 2 ? 1.0f / static_cast<float>(fileChannels - 1) : 1.0f;
    const auto channels = static_cast<std::size_t>(fileChannels);
    for (std::size_t f = 0; f < frames; ++f) {
        const float* frame = in + f * channels;
        if (fileChannels <= 2) {
            for (std::size_t c = 0; c < channels; ++c)
                *out++ = toSample(frame[c]);
            continue;
        }
        float common = 0;
        for (std::size_t c = 2; c < channels; ++c)
            common += frame[c];
        *out++ = toSample((frame[0] + common) * share);
        *out++ = toSample((frame[1] + common) * share);
    }
}

} // namespace ondulo

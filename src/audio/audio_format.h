#pragma once

#include <cstdint>

namespace ondulo {

/// The sample format of a stream: interleaved integer samples, 8-bit unsigned or 16-bit
/// signed little-endian, as the sound files have them.
struct AudioFormat {
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int32_t bitsPerSample = 0;

    int blockAlign() const { return channels * bitsPerSample / 8; }
    bool valid() const { return sampleRate > 0 && channels > 0 && bitsPerSample > 0; }
    bool operator==(const AudioFormat&) const = default;
};

} // namespace ondulo

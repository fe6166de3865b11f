#pragma once

#include "synth/sound_plan.h"

#include <array>
#include <cstdint>

namespace ondulo {

/// The header is 58 bytes: an 18-byte "fmt " chunk (PCM with a zero extension size) and a
/// "fact" chunk stand before the "data" chunk, whose samples start at byte 58.
constexpr std::size_t kWavHeaderSize = 58;

/// The header of the sound described by `plan`; all numbers little-endian. `trailerSize`
/// bytes of chunks may follow the samples (after a pad byte when the data's size is odd): the
/// RIFF size counts them.
std::array<std::uint8_t, kWavHeaderSize> wav_header(const SoundPlan& plan,
                                                    std::uint64_t trailerSize = 0);

/// The pad byte a RIFF chunk of `size` bytes takes before a chunk that follows it.
constexpr std::uint64_t riff_pad(std::uint64_t size) {
    return size % 2;
}

} // namespace ondulo

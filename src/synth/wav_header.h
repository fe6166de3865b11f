#pragma once

#include "synth/sound_plan.h"

#include <array>
#include <cstdint>

namespace ondulo {

/// The header is 58 bytes: an 18-byte "fmt " chunk (PCM with a zero extension size) and a
/// "fact" chunk stand before the "data" chunk, whose samples start at byte 58.
constexpr std::size_t kWavHeaderSize = 58;

/// The header of the sound described by `plan`; all numbers little-endian.
std::array<std::uint8_t, kWavHeaderSize> wav_header(const SoundPlan& plan);

} // namespace ondulo

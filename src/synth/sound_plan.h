#pragma once

#include "settings/sample_settings.h"

#include <cstdint>
#include <optional>

namespace ondulo {

/// The shape of the sound that a synthesis writes for a given set of settings.
///
/// One node of the envelope covers `samplesPerNode` = `totalSamples` / 441 frames, so a run
/// writes 441 * `samplesPerNode` frames; when the rate is not a multiple of 441 that is a few
/// frames less than `totalSamples`, and the header announces the frames actually written.
struct SoundPlan {
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int32_t bitsPerSample = 0;
    std::int64_t totalSamples = 0;   ///< Duration * SampleRate
    std::int64_t samplesPerNode = 0; ///< totalSamples / 441
    std::int64_t frames = 0;         ///< 441 * samplesPerNode, the frames in the file
    std::uint64_t dataSize = 0;      ///< bytes of sample data

    int bytesPerSample() const { return bitsPerSample / 8; }
    int blockAlign() const { return channels * bytesPerSample(); }
};

/// The WAV header's RIFF size counts the sample data and the 50 header bytes after that field.
constexpr std::uint64_t kRiffSizeBeyondData = 50;
/// Largest sample data the WAV header can describe: its RIFF size is 32 bits.
constexpr std::uint64_t kMaxDataSize = 0xFFFFFFFFull - kRiffSizeBeyondData;

/// Why no valid WAV file can be made from a set of settings, and the value at fault. The core
/// words nothing: the window and the renderer each say it in their user's language.
struct PlanRefusal {
    enum class Reason {
        Bits,             ///< bits per sample neither 8 nor 16; `value`: the bits
        Channels,         ///< neither mono nor stereo; `value`: the channels
        RateNotPositive,  ///< `value`: the sample rate, 0 or less
        NegativeDuration, ///< `value`: the duration in seconds
        RateTooHigh,      ///< the header's bytes per second overflow; `value`: the sample rate
        TooLarge,         ///< more sample data than the header can describe; `value`: the bytes
    };
    Reason reason;
    std::int64_t value;

    bool operator==(const PlanRefusal&) const = default;
};

/// The plan for `settings`, or nothing, with `refusal` saying why, when no valid WAV file can
/// be made from them.
std::optional<SoundPlan> plan_sound(const SampleSettings& settings, PlanRefusal* refusal = nullptr);

} // namespace ondulo

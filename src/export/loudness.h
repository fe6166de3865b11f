#pragma once

#include "export/sample_buffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ondulo {

/// How loud a sound is: its integrated loudness by EBU R128 (LUFS), its sample peak (dBFS)
/// and its true peak (dBTP, the peak between the samples too). A silent sound's are -inf.
struct Loudness {
    double integrated = 0;
    double samplePeak = 0;
    double truePeak = 0;
};

/// Measures a sound as its samples come, block by block; full scale is 1.0, a 16-bit
/// sample's 32768.
class LoudnessMeter {
public:
    /// Throws `std::runtime_error` for a rate the measure cannot take.
    LoudnessMeter(std::int32_t sampleRate, int channels);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    /// `frames` frames of 16-bit samples, channels interleaved.
    void add(const std::int16_t* samples, std::size_t frames);
    Loudness result() const;

private:
    struct State;
    State* state_;
    int channels_;
};

/// Measures `sound` whole.
Loudness measure_loudness(const SampleBuffer& sound);

/// The level a sound is to be written at: an integrated loudness to reach, a peak to reach
/// (or, with a loudness, not to pass), the peak counted between samples too.
struct LoudnessTarget {
    std::optional<double> loudness; ///< LUFS
    std::optional<double> peak;     ///< dBFS, or dBTP with `truePeak`
    bool truePeak = false;

    bool any() const { return loudness || peak; }
};

/// `sound` scaled to `target`, or why it cannot be (a silent sound has no level to scale; a
/// sample pushed past full scale would clip; a peak beyond the ceiling asked for). The gain is
/// one number for the whole sound: its shape and its peaks stay as they are.
struct ScaledSound {
    std::optional<SampleBuffer> sound;
    std::string refusal;
};
/// Takes the sound, so that one without a target passes through without a copy.
ScaledSound scale_to(SampleBuffer sound, const LoudnessTarget& target);

} // namespace ondulo

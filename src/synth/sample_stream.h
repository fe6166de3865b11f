#pragma once

#include "synth/sample_sink.h"
#include "synth/sample_stats.h"
#include "synth/sound_plan.h"

#include <cstdint>

namespace ondulo {

/// A sound that writers take in order, block by block: the synthesis itself, or its samples
/// held in memory (scaled to a loudness, or measured on the way).
class SampleStream {
public:
    virtual ~SampleStream() = default;

    /// The shape of the sound: rate, channels, bits and frames.
    virtual const SoundPlan& plan() const = 0;
    /// Writes every frame's sample bytes, as a WAV file holds them, to `sink`; returns the
    /// frame count. An exception from the sink or the progress callback is passed on. With
    /// `stats`, also what the sums did.
    virtual std::int64_t run(const SampleSink& sink, const NodeProgress& progress = {},
                             SampleStats* stats = nullptr) const = 0;
    /// The same samples as `run` writes, as 32-bit values.
    virtual std::int64_t runWide(const WideSampleSink& sink, const NodeProgress& progress = {},
                                 SampleStats* stats = nullptr) const = 0;
};

} // namespace ondulo

#pragma once

#include "synth/sample_stream.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace ondulo {

/// A sound's samples held in memory, for what needs the whole sound before it writes: a
/// loudness to reach, a sampler instrument. Each sample is kept as 16 bits (an 8-bit sample
/// widened exactly, its step 256), channels interleaved; it streams out in its own width.
class SampleBuffer : public SampleStream {
public:
    /// Every sample `source` writes, with what its sums did.
    static SampleBuffer capture(const SampleStream& source, const NodeProgress& progress = {});

    const SoundPlan& plan() const override { return plan_; }
    std::int64_t run(const SampleSink& sink, const NodeProgress& progress = {},
                     SampleStats* stats = nullptr) const override;
    std::int64_t runWide(const WideSampleSink& sink, const NodeProgress& progress = {},
                         SampleStats* stats = nullptr) const override;

    /// The samples, 16 bits each, channels interleaved.
    const std::vector<std::int16_t>& samples() const { return samples_; }
    /// One channel's samples (0 left, 1 right).
    std::vector<std::int16_t> channel(int index) const;
    std::int64_t frames() const { return plan_.frames; }
    /// What the synthesis's sums did.
    const SampleStats& stats() const { return stats_; }

    /// The same sound as 16-bit samples (an 8-bit sound's widened exactly).
    SampleBuffer widened() const;
    /// The sound `gain` times as loud, rounded to its own width; nothing when a sample would
    /// leave the range (the sound would clip).
    std::optional<SampleBuffer> scaled(double gain) const;

private:
    SoundPlan plan_;
    std::vector<std::int16_t> samples_;
    SampleStats stats_;
};

} // namespace ondulo

#pragma once

#include "export/loudness.h"
#include "synth/sample_stream.h"

#include <memory>

namespace ondulo {

/// A stream that measures the loudness of what it passes on, without holding the sound: the
/// writer takes `source`'s samples through it, and `loudness()` tells of them afterwards.
class MeteredStream : public SampleStream {
public:
    explicit MeteredStream(const SampleStream& source);
    ~MeteredStream() override;

    const SoundPlan& plan() const override { return source_.plan(); }
    std::int64_t run(const SampleSink& sink, const NodeProgress& progress = {},
                     SampleStats* stats = nullptr) const override;
    std::int64_t runWide(const WideSampleSink& sink, const NodeProgress& progress = {},
                         SampleStats* stats = nullptr) const override;

    /// The loudness of the samples passed on by the last run.
    Loudness loudness() const;

private:
    const SampleStream& source_;
    mutable std::unique_ptr<LoudnessMeter> meter_;
};

} // namespace ondulo

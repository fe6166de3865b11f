#pragma once

#include "settings/sample_settings.h"
#include "synth/envelope_nodes.h"
#include "synth/sample_sink.h"
#include "synth/sound_plan.h"

#include <array>
#include <cstdint>

namespace ondulo {

/// The plain synthesis loop, frame by frame and channel by channel, one std::sin per row in
/// use: the definition of the samples, which `Synthesizer` reproduces byte for byte, faster.
///
/// Within node k the envelope runs linearly from node k-1 (at the node's first frame) towards
/// node k; each frame is the sum over the rows in use of
/// round(sin(Frequency * 2pi/rate * n + Phase * pi/180) * Amplitude * envelope / 100),
/// n counting frames from 1, every rounding half to even, the sum wrapping in the sample's
/// width (8-bit samples are offset by 127). Stereo frames carry the same sample twice.
class ReferenceSynthesizer {
public:
    ReferenceSynthesizer(const SampleSettings& settings, const SoundPlan& plan,
                         const EnvelopeNodes& nodes);

    /// Writes all `plan.frames` frames to `sink`; returns the frame count.
    std::int64_t run(const SampleSink& sink, const NodeProgress& progress = {}) const;

private:
    struct Row {
        double frequency;
        double phaseRadians;
        std::int64_t amplitude;
    };

    std::uint16_t sample(std::int64_t sampleIndex, std::int64_t envelope) const;

    SoundPlan plan_;
    EnvelopeNodes nodes_;
    std::array<Row, SampleSettings::kRows> rows_{};
    int rowCount_ = 0;
    double angularStep_ = 0;
};

} // namespace ondulo

#pragma once

#include "settings/sample_settings.h"
#include "synth/engine/block_pipeline.h"
#include "synth/engine/instruction_set.h"
#include "synth/envelope_nodes.h"
#include "synth/sample_sink.h"
#include "synth/sample_stats.h"
#include "synth/sample_stream.h"
#include "synth/sound_plan.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ondulo {

/// The synthesis engine: the same bytes as `ReferenceSynthesizer`, computed fast.
///
/// The frames are cut into blocks that worker threads compute in parallel (with the inner loops
/// of the processor's best instruction set; a stereo frame is computed once) and that the
/// calling thread hands to the sink in order, so memory stays bounded whatever the sound's
/// length. Rows that cannot sound (off, beyond the count, amplitude 0) are skipped. Progress is
/// reported on the calling thread, node by node, in order.
class Synthesizer : public SampleStream {
public:
    /// `threads` workers compute the blocks; 0 means one per processor core. `set` gives the
    /// inner loops (tests choose each in turn).
    Synthesizer(const SampleSettings& settings, const SoundPlan& plan, const EnvelopeNodes& nodes,
                unsigned threads = 0, InstructionSet set = fastest_instruction_set());

    /// Writes all `plan.frames` frames to `sink`; returns the frame count. An exception from
    /// the sink or the progress callback stops the workers and is passed on. With `stats`,
    /// also counts the sums that wrapped around and their peak.
    std::int64_t run(const SampleSink& sink, const NodeProgress& progress = {},
                     SampleStats* stats = nullptr) const override;
    /// The same samples as `run` writes, as 32-bit values (for writers that take samples).
    std::int64_t runWide(const WideSampleSink& sink, const NodeProgress& progress = {},
                         SampleStats* stats = nullptr) const override;

    /// The shape of the sound: rate, channels, bits and frames.
    const SoundPlan& plan() const override { return plan_; }

private:
    enum class Packing { Bytes, Wide };
    /// Computes frames [first, first + count) into `out` as sample bytes or as 32-bit samples,
    /// and what their sums did.
    void computeBlock(std::int64_t first, std::int64_t count, Packing packing,
                      BlockPipeline::Block& out) const;
    std::int64_t runBlocks(Packing packing,
                           const std::function<void(const BlockPipeline::Block&)>& sink,
                           const NodeProgress& progress, SampleStats* stats) const;

    SoundPlan plan_;
    EnvelopeNodes nodes_;
    std::vector<TermRow> rows_; ///< the rows that sound
    unsigned threads_;
    InstructionSet set_;
};

} // namespace ondulo

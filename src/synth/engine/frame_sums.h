#pragma once

#include "settings/sample_settings.h"
#include "synth/engine/instruction_set.h"
#include "synth/envelope_nodes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ondulo {

/// The rows that sound, as the kernels take them: those in use with an amplitude, at
/// `sampleRate`, each frequency times `frequencyScale` (1 for the sound as set). A scaled row
/// at or above half the sample rate cannot be heard as itself and is left out.
std::vector<TermRow> term_rows(const SampleSettings& settings, std::int32_t sampleRate,
                               double frequencyScale = 1);

/// The rows (1 to 10) that `term_rows` leaves out for the scale alone: in use, with an
/// amplitude, but at or above half the sample rate once scaled.
std::vector<int> rows_above_half_rate(const SampleSettings& settings, std::int32_t sampleRate,
                                      double frequencyScale);

/// The sums of frames first .. first + n − 1 (0-based) of a sound: each frame's envelope from
/// `nodes` (`perNode` frames a node) times every row's term, added with the wrap-around of
/// 32-bit integers. The one definition of a frame that the engine and the live preview share.
/// `envelope` and `sums` are the caller's, at least `n` long: nothing is allocated.
void frame_sums(const InstructionSet& set, const EnvelopeNodes& nodes, std::int64_t perNode,
                std::span<const TermRow> rows, std::int64_t first, std::size_t n, double* envelope,
                std::uint32_t* sums);

/// The same, but with the rows' sines from SampleIndex `index` on rather than `first + 1`:
/// the envelope and the sines apart, as a voice bent away from the sound's own pitch has them.
void frame_sums(const InstructionSet& set, const EnvelopeNodes& nodes, std::int64_t perNode,
                std::span<const TermRow> rows, std::int64_t first, double index, std::size_t n,
                double* envelope, std::uint32_t* sums);

} // namespace ondulo

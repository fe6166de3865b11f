#pragma once

#include "synth/envelope_nodes.h"
#include "synth/sample_stats.h"

#include <cstddef>
#include <cstdint>

namespace ondulo {

// The per-frame loops of a block around the term kernels, built for several instruction sets
// (the processor's best is chosen when the program loads).

/// Fills envelope[0..n) with the envelope of frames first..first + n - 1 (0-based), each as
/// interpolate_envelope() gives it, as a whole number in a double.
void fill_envelope(const EnvelopeNodes& nodes, std::int64_t perNode, std::int64_t first,
                   std::size_t n, double* envelope);

/// What the sums of n frames did at `bytesPerSample`: how many fall outside the range the
/// width keeps before it wraps them, and the largest magnitude.
SampleStats sum_stats(const std::uint32_t* sums, std::size_t n, int bytesPerSample);

/// Writes n frames of `channels` samples each, every one the frame's sum kept to the width
/// (16 bits little-endian, or 8 bits stored as sum + 127).
void pack_samples(const std::uint32_t* sums, std::size_t n, int bytesPerSample, int channels,
                  std::uint8_t* out);

} // namespace ondulo

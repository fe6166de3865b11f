#pragma once

#include "synth/envelope_nodes.h"
#include "synth/sample_stats.h"

#include <cstddef>
#include <cstdint>

namespace ondulo {

/// The per-frame loops of a block around the term kernels, as built for one instruction set.
struct BlockLoops {
    /// Fills envelope[0..n) with the envelope of frames first..first + n - 1 (0-based), each as
    /// interpolate_envelope() gives it, as a whole number in a double.
    void (*fillEnvelope)(const EnvelopeNodes& nodes, std::int64_t perNode, std::int64_t first,
                         std::size_t n, double* envelope);
    /// What the sums of n frames did at `bytesPerSample`: how many fall outside the range the
    /// width keeps before it wraps them, and the largest magnitude.
    SampleStats (*sumStats)(const std::uint32_t* sums, std::size_t n, int bytesPerSample);
    /// Writes n frames of `channels` samples each, every one the frame's sum kept to the width
    /// (16 bits little-endian, or 8 bits stored as sum + 127).
    void (*packSamples)(const std::uint32_t* sums, std::size_t n, int bytesPerSample, int channels,
                        std::uint8_t* out);
    /// Writes the same samples as 32-bit values, each in the high bits (8-bit samples centred
    /// on 0), for writers that take samples rather than bytes.
    void (*packWide)(const std::uint32_t* sums, std::size_t n, int bytesPerSample, int channels,
                     std::int32_t* out);
};

} // namespace ondulo

#pragma once

#include <cstddef>
#include <cstdint>

namespace ondulo {

/// One harmonic row as the kernels take it.
struct TermRow {
    double step;      ///< radians per frame: Frequency * 2pi / SampleRate
    double phase;     ///< radians
    double amplitude; ///< per cent of full scale, a whole number
};

/// Adds one harmonic's terms to a block of n consecutive frames, the first of SampleIndex
/// `firstIndex`: for each f < n, with the frame's amplitude a = row.amplitude * envelope[f] / 100
/// (the product is an integer below 2^53, so exact),
/// sums[f] += sine_term(row.step, firstIndex + f, row.phase, a) (modulo 2^32; the sample keeps
/// the low 8 or 16 bits). The envelope's values lie within +-32768. Every kernel gives exactly
/// those terms.
using TermKernel = void (*)(const TermRow& row, double firstIndex, const double* envelope,
                            std::uint32_t* sums, std::size_t n);

} // namespace ondulo

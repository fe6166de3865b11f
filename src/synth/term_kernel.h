#pragma once

#include <cstddef>
#include <cstdint>

namespace ondulo {

/// Adds one harmonic's terms to a block of n consecutive frames, the first of SampleIndex
/// `firstIndex`: for each f < n, with the frame's amplitude a = rowAmplitude * envelope[f] / 100
/// (the product is an integer below 2^53, so exact),
/// sums[f] += sine_term(step, firstIndex + f, phase, a) (modulo 2^32; the sample keeps the low
/// 8 or 16 bits). The envelope's values lie within +-32768. Every kernel gives exactly those
/// terms.
using TermKernel = void (*)(double step, double phase, double rowAmplitude, double firstIndex,
                            const double* envelope, std::uint32_t* sums, std::size_t n);

/// The plain kernel: one std::sin per frame.
void add_terms_plain(double step, double phase, double rowAmplitude, double firstIndex,
                     const double* envelope, std::uint32_t* sums, std::size_t n);

} // namespace ondulo

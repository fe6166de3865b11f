// The vectorised term kernel, written once for any vector width. Included once by the source
// file of each instruction set, compiled for that set, with these defined (and undefined here
// after use):
//   KERNEL_NAME   the function's name
//   LANES         doubles per vector
//   VD            the double vector type
//   and the small inline helpers below for that set.
//
// How the sines are had: the frames of a block are consecutive, so each lane's term advances
// from frame to frame by a rotation through a fixed angle (exact: the stride is a power of two
// times the step). The rotated pair is the row's amplitude times the sine and cosine, so that a
// term is one multiplication by the envelope, and a rotation two multiplications and two fused
// multiply-adds instead of a sine. Several vectors of consecutive frames rotate side by side,
// each on its own, so that the processor works on them at once. Every kAnchorSteps rotations
// the lanes are anchored again on std::sin and std::cos of their exact arguments.
//
// Why the bytes match the plain loop: the plain loop rounds sin(x) * a, with
// x = step * index + phase formed with two roundings (no fused multiply-add there) and
// a = rowAmplitude * envelope / 100. With s = rowAmplitude / 100 and A = |s| * 32768, the
// largest |a| any envelope gives, the product here differs from the plain loop's by less than
//   A * 2^-51 * X   the roundings of x and of the anchor's argument (X = |x| + |phase|, taken
//                   at the block's largest argument), plus
//   A * 2^-40       k <= 512 rotations, each within 5 * 2^-53 of exact (and std's own error),
//                   plus the roundings of s, of the anchor's product and of the term's,
// that is by less than the margin A * (2^-50 * X + 2^-38). Wherever the product p lies nearer
// its rounded value r than 0.5 - margin (p - r is exact), it lies farther than the margin from
// a rounding tie, and the plain loop's product rounds to the same r. The lanes that do not
// (and arguments too large, or amplitudes too large to convert) take the plain std::sin path.

#include "synth/engine/sine_term.h"
#include "synth/engine/term_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if !defined(KERNEL_NAME) || !defined(LANES)
#error "define KERNEL_NAME and LANES, and the vector helpers, before including this body"
#endif

namespace ondulo {

namespace {

constexpr double kLargestArgument = 1e9;
constexpr double kLargestAmplitude = 0x1p30;
constexpr double kLargestEnvelope = 32768;
constexpr double kArgumentMargin = 0x1p-50;
constexpr double kRotationMargin = 0x1p-38;
constexpr std::size_t kAnchorSteps = 512;
constexpr std::size_t kChains = 4; // vectors rotating side by side

} // namespace

void KERNEL_NAME(const TermRow& row, double firstIndex, const double* envelope, std::uint32_t* sums,
                 std::size_t n) {
    const double step = row.step;
    const double phase = row.phase;
    const double rowAmplitude = row.amplitude;
    const auto plain = [&](std::size_t f) {
        return sine_term(step, firstIndex + static_cast<double>(f), phase,
                         rowAmplitude * envelope[f] / 100);
    };
    if (n == 0)
        return;
    // The argument grows with the frame, so its largest magnitude in the block is at an end.
    const double largestArgument =
        std::max(std::fabs(step * firstIndex + phase),
                 std::fabs(step * (firstIndex + static_cast<double>(n - 1)) + phase));
    const double scale = rowAmplitude / 100;
    const double largestAmplitude = std::fabs(scale) * kLargestEnvelope;
    if (!(largestArgument <= kLargestArgument) || !(largestAmplitude < kLargestAmplitude)) {
        for (std::size_t f = 0; f < n; ++f)
            sums[f] += plain(f);
        return;
    }
    const double margin =
        largestAmplitude *
        ((largestArgument + std::fabs(phase)) * kArgumentMargin + kRotationMargin);
    const VD vLimit = v_set1(0.5 - margin);
    const VD vScale = v_set1(scale);
    constexpr std::size_t kFrames = kChains * LANES; // frames per rotation
    const double stride = step * kFrames;
    const VD vCos = v_set1(std::cos(stride));
    const VD vSin = v_set1(std::sin(stride));
    std::size_t f = 0;
    while (f + kFrames <= n) {
        VD sine[kChains]; // the row's amplitude times sin, and times cos
        VD cosine[kChains];
#pragma GCC unroll 8
        for (std::size_t chain = 0; chain < kChains; ++chain) {
            alignas(64) double s[LANES];
            alignas(64) double c[LANES];
            for (std::size_t lane = 0; lane < LANES; ++lane) {
                const auto at = static_cast<double>(f + chain * LANES + lane);
                ::sincos(step * (firstIndex + at) + phase, &s[lane], &c[lane]);
            }
            sine[chain] = v_mul(vScale, v_load(s));
            cosine[chain] = v_mul(vScale, v_load(c));
        }
        const std::size_t end = std::min(n - n % kFrames, f + kAnchorSteps * kFrames);
        for (; f < end; f += kFrames) {
            VD r[kChains];
            unsigned unsafe = 0;
#pragma GCC unroll 8
            for (std::size_t chain = 0; chain < kChains; ++chain) {
                const VD p = v_mul(sine[chain], v_load(envelope + f + chain * LANES));
                r[chain] = v_round(p);
                unsafe |= v_mask_ge(v_abs(v_sub(p, r[chain])), vLimit) << (chain * LANES);
            }
            if (unsafe == 0) {
#pragma GCC unroll 8
                for (std::size_t chain = 0; chain < kChains; ++chain)
                    v_add_int32(sums + f + chain * LANES, r[chain]);
            } else {
                alignas(64) std::int32_t terms[kFrames];
                for (std::size_t chain = 0; chain < kChains; ++chain)
                    v_store_int32(terms + chain * LANES, r[chain]);
                for (std::size_t k = 0; k < kFrames; ++k)
                    sums[f + k] +=
                        (unsafe >> k) & 1u ? plain(f + k) : static_cast<std::uint32_t>(terms[k]);
            }
            // sin(t + d) = sin t cos d + cos t sin d; cos(t + d) = cos t cos d - sin t sin d.
#pragma GCC unroll 8
            for (std::size_t chain = 0; chain < kChains; ++chain) {
                const VD nextSine = v_fmadd(sine[chain], vCos, v_mul(cosine[chain], vSin));
                cosine[chain] = v_fmsub(cosine[chain], vCos, v_mul(sine[chain], vSin));
                sine[chain] = nextSine;
            }
        }
    }
    for (; f < n; ++f)
        sums[f] += plain(f);
}

} // namespace ondulo

#undef KERNEL_NAME
#undef LANES

// The vectorised term kernel, written once for any vector width. Included by one source file
// per instruction set, each compiled for that set, with these defined:
//   KERNEL_NAME   the function's name
//   LANES         doubles per vector
//   VD, VI        the double vector type and the integer vector that holds LANES int32
//   and the small inline helpers below for that set.
//
// How the sines are had: the frames of a block are consecutive, so each lane's sine advances
// from frame to frame by a rotation through LANES * step (exact: LANES is a power of two),
// four multiplications and two additions instead of a sine. Every kAnchorSteps rotations the
// lanes are anchored again on std::sin and std::cos of their exact arguments.
//
// Why the bytes match the plain loop: the plain loop rounds sin(x) * amplitude, with
// x = step * index + phase formed with two roundings (no fused multiply-add anywhere). The
// rotation's sine differs from std::sin(x) by less than
//   2^-51 * X    the roundings of x and of the anchor's argument (X = |x| + |phase|, taken
//                at the block's largest argument), plus
//   2^-40        k <= 512 rotations, each within 5 * 2^-53 of exact (and std's own error),
// and the frame's amplitude, taken as (rowAmplitude / 100) * envelope rather than divided,
// lies within 2^-51 * |a| of the plain loop's a; so the product differs from the plain loop's
// by less than
// |a| * (2^-50 * X + 2^-38). Wherever the product lies farther than that from a rounding tie
// (k + 0.5) both round to the same integer. The lanes that do not (and arguments too large,
// or amplitudes too large to convert) are computed by the plain std::sin path.

#include "synth/sine_term.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace ondulo {

namespace {

constexpr double kLargestArgument = 1e9;
constexpr double kLargestAmplitude = 0x1p30;
constexpr double kArgumentMargin = 0x1p-50;
constexpr double kRotationMargin = 0x1p-38;
constexpr std::size_t kAnchorSteps = 512;

} // namespace

void KERNEL_NAME(double step, double phase, double rowAmplitude, const double* index,
                 const double* envelope, std::uint32_t* sums, std::size_t n) {
    if (n == 0)
        return;
    // The argument grows with the frame, so its largest magnitude in the block is at an end;
    // the envelope's largest value is 32767. Blocks beyond the bounds take the plain path.
    const double largestArgument =
        std::max(std::fabs(step * index[0] + phase), std::fabs(step * index[n - 1] + phase));
    if (!(largestArgument <= kLargestArgument) ||
        !(std::fabs(rowAmplitude) * 32767 / 100 < kLargestAmplitude)) {
        for (std::size_t f = 0; f < n; ++f)
            sums[f] += sine_term(step, index[f], phase, rowAmplitude * envelope[f] / 100);
        return;
    }
    const VD vMargin =
        v_set1((largestArgument + std::fabs(phase)) * kArgumentMargin + kRotationMargin);
    const VD vScale = v_set1(rowAmplitude / 100);
    const VD vHalf = v_set1(0.5);
    const double stride = step * LANES;
    const VD vCos = v_set1(std::cos(stride));
    const VD vSin = v_set1(std::sin(stride));
    VD sine = v_set1(0);
    VD cosine = v_set1(0);
    std::size_t rotations = kAnchorSteps;
    std::size_t f = 0;
    for (; f + LANES <= n; f += LANES) {
        if (rotations == kAnchorSteps) {
            alignas(64) double s[LANES];
            alignas(64) double c[LANES];
            for (std::size_t lane = 0; lane < LANES; ++lane)
                ::sincos(step * index[f + lane] + phase, &s[lane], &c[lane]);
            sine = v_load(s);
            cosine = v_load(c);
            rotations = 0;
        }
        const VD a = v_mul(vScale, v_load(envelope + f));
        const VD p = v_mul(sine, a);
        const VD r = v_round(p);
        // Distance to the nearest tie, against the margin the rotation's error needs.
        const VD tie = v_abs(v_sub(v_abs(v_sub(p, r)), vHalf));
        const unsigned unsafe = v_mask_le(tie, v_mul(v_abs(a), vMargin));
        if (unsafe == 0) {
            v_add_int32(sums + f, r);
        } else {
            alignas(64) std::int32_t terms[LANES];
            v_store_int32(terms, r);
            for (std::size_t lane = 0; lane < LANES; ++lane) {
                sums[f + lane] += (unsafe >> lane) & 1u
                                      ? sine_term(step, index[f + lane], phase,
                                                  rowAmplitude * envelope[f + lane] / 100)
                                      : static_cast<std::uint32_t>(terms[lane]);
            }
        }
        // sin(t + d) = sin t cos d + cos t sin d; cos(t + d) = cos t cos d - sin t sin d.
        const VD nextSine = v_add(v_mul(sine, vCos), v_mul(cosine, vSin));
        cosine = v_sub(v_mul(cosine, vCos), v_mul(sine, vSin));
        sine = nextSine;
        ++rotations;
    }
    for (; f < n; ++f)
        sums[f] += sine_term(step, index[f], phase, rowAmplitude * envelope[f] / 100);
}

} // namespace ondulo

// The vectorised term kernel, written once for any vector width. Included by one source file
// per instruction set, each compiled for that set, with these defined:
//   KERNEL_NAME   the function's name
//   LANES         doubles per vector
//   VD, VI        the double vector type and the integer vector that holds LANES int32
//   V_SIN         a vectorised sine accurate to a few ULP (SLEEF's 3.5-ULP functions)
//   and the small inline helpers below for that set.
//
// Why the bytes match the plain loop: the argument step * index + phase is formed with the
// same two roundings (no fused multiply-add anywhere). The vector sine may differ from
// std::sin by a few ULP; the product with the amplitude then differs by less than
// |amplitude| * 2^-49, so wherever the product lies farther than |amplitude| * 2^-48 from a
// rounding tie (k + 0.5) both round to the same integer. The lanes that do not (and
// arguments too large for the vector sine's error bound, or amplitudes too large to convert)
// are computed by the plain std::sin path.

#include "synth/sine_term.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace ondulo {

namespace {

constexpr double kLargestArgument = 1e9;
constexpr double kLargestAmplitude = 0x1p30;
constexpr double kTieMargin = 0x1p-48;

} // namespace

void KERNEL_NAME(double step, double phase, const double* index, const double* amplitude,
                 std::uint32_t* sums, std::size_t n) {
    const VD vStep = v_set1(step);
    const VD vPhase = v_set1(phase);
    std::size_t f = 0;
    for (; f + LANES <= n; f += LANES) {
        const VD a = v_load(amplitude + f);
        const VD x = v_add(v_mul(vStep, v_load(index + f)), vPhase);
        const VD p = v_mul(V_SIN(x), a);
        const VD r = v_round(p);
        // Distance to the nearest tie, against the margin the sine's error needs.
        const VD tie = v_abs(v_sub(v_abs(v_sub(p, r)), v_set1(0.5)));
        const VD margin = v_mul(v_abs(a), v_set1(kTieMargin));
        const unsigned unsafe = v_mask_le(tie, margin) |
                                v_mask_gt(v_abs(x), v_set1(kLargestArgument)) |
                                v_mask_ge(v_abs(a), v_set1(kLargestAmplitude));
        if (unsafe == 0) {
            v_add_int32(sums + f, r);
            continue;
        }
        alignas(64) std::int32_t terms[LANES];
        v_store_int32(terms, r);
        for (std::size_t lane = 0; lane < LANES; ++lane) {
            sums[f + lane] += (unsafe >> lane) & 1u
                                  ? sine_term(step, index[f + lane], phase, amplitude[f + lane])
                                  : static_cast<std::uint32_t>(terms[lane]);
        }
    }
    for (; f < n; ++f)
        sums[f] += sine_term(step, index[f], phase, amplitude[f]);
}

} // namespace ondulo

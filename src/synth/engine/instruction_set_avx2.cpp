// The term kernel and the block loops for AVX2 with FMA: four lanes. Compiled with -mavx2 and
// -mfma; -ffp-contract=off keeps every multiplication and addition not written as fused
// separately rounded.
#include "synth/engine/instruction_set.h"

#include <immintrin.h>

#include <cstdint>

namespace {

using VD = __m256d;
inline VD v_set1(double v) {
    return _mm256_set1_pd(v);
}
inline VD v_load(const double* p) {
    return _mm256_loadu_pd(p);
}
inline VD v_sub(VD a, VD b) {
    return _mm256_sub_pd(a, b);
}
inline VD v_mul(VD a, VD b) {
    return _mm256_mul_pd(a, b);
}
inline VD v_fmadd(VD a, VD b, VD c) {
    return _mm256_fmadd_pd(a, b, c);
}
inline VD v_fmsub(VD a, VD b, VD c) {
    return _mm256_fmsub_pd(a, b, c);
}
inline VD v_abs(VD a) {
    return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a);
}
inline VD v_round(VD a) {
    return _mm256_round_pd(a, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}
inline unsigned v_mask_ge(VD a, VD b) {
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_GE_OQ)));
}
// Lanes out of the int32 range are recomputed by the caller; the conversion result is unused.
inline void v_store_int32(int* out, VD a) {
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm256_cvtpd_epi32(a));
}
// sums[0..3] += the integers in `a` (which are integral and within the int32 range).
inline void v_add_int32(std::uint32_t* sums, VD a) {
    auto* p = reinterpret_cast<__m128i*>(sums);
    _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), _mm256_cvtpd_epi32(a)));
}

} // namespace

#define KERNEL_NAME add_terms_avx2
#define LANES 4
#include "synth/engine/term_kernel_simd-inl.h"

#define INSTRUCTION_SET avx2
#include "synth/engine/block_loops-inl.h"

namespace ondulo {

InstructionSet avx2_instruction_set() {
    return {"avx2", add_terms_avx2, avx2::block_loops()};
}

} // namespace ondulo

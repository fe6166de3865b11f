// The term kernel and the block loops for AVX-512: eight lanes. Compiled with -mavx512f;
// -ffp-contract=off keeps every multiplication and addition not written as fused separately
// rounded.
#include "synth/engine/instruction_set.h"

#include <immintrin.h>

#include <cstdint>

namespace {

using VD = __m512d;
constexpr __mmask8 kAllLanes = static_cast<__mmask8>(0xFF);
inline VD v_set1(double v) {
    return _mm512_set1_pd(v);
}
inline VD v_load(const double* p) {
    return _mm512_loadu_pd(p);
}
inline VD v_sub(VD a, VD b) {
    return _mm512_sub_pd(a, b);
}
inline VD v_mul(VD a, VD b) {
    return _mm512_mul_pd(a, b);
}
inline VD v_fmadd(VD a, VD b, VD c) {
    return _mm512_fmadd_pd(a, b, c);
}
inline VD v_fmsub(VD a, VD b, VD c) {
    return _mm512_fmsub_pd(a, b, c);
}
inline VD v_abs(VD a) {
    return _mm512_abs_pd(a);
}
// The masked forms with an explicit source: the plain ones trip GCC 12's uninitialised-use
// warning inside its own header.
inline VD v_round(VD a) {
    return _mm512_mask_roundscale_pd(_mm512_setzero_pd(), kAllLanes, a,
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}
inline unsigned v_mask_ge(VD a, VD b) {
    return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ);
}
// Lanes out of the int32 range are recomputed by the caller; the conversion result is unused.
inline __m256i v_to_int32(VD a) {
    return _mm512_mask_cvt_roundpd_epi32(_mm256_setzero_si256(), kAllLanes, a,
                                         _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
}
inline void v_store_int32(int* out, VD a) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(out), v_to_int32(a));
}
// sums[0..7] += the integers in `a` (which are integral and within the int32 range).
inline void v_add_int32(std::uint32_t* sums, VD a) {
    auto* p = reinterpret_cast<__m256i*>(sums);
    _mm256_storeu_si256(p, _mm256_add_epi32(_mm256_loadu_si256(p), v_to_int32(a)));
}

} // namespace

#define KERNEL_NAME add_terms_avx512
#define LANES 8
#include "synth/engine/term_kernel_simd-inl.h"

#define INSTRUCTION_SET avx512
#include "synth/engine/block_loops-inl.h"

namespace ondulo {

InstructionSet avx512_instruction_set() {
    return {"avx512", add_terms_avx512, avx512::block_loops()};
}

} // namespace ondulo

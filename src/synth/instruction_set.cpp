/*
 * Lists the loop sets from slowest to fastest, asking the processor at run time which it can run,
 * so that the fastest is simply the last.
 */
#include "synth/instruction_set.h"

namespace ondulo {

#ifdef ONDULO_HAVE_SIMD_KERNELS
void add_terms_avx2(double, double, double, double, const double*, std::uint32_t*, std::size_t);
void add_terms_avx512(double, double, double, double, const double*, std::uint32_t*, std::size_t);
#endif

std::vector<InstructionSet> available_instruction_sets() {
    std::vector<InstructionSet> sets{{"plain", add_terms_plain, plain::block_loops()}};
#ifdef ONDULO_HAVE_SIMD_KERNELS
    __builtin_cpu_init();
    // Both are required: a processor with AVX2 but no FMA does not get this set.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        sets.push_back({"avx2", add_terms_avx2, avx2::block_loops()});
    if (__builtin_cpu_supports("avx512f"))
        sets.push_back({"avx512", add_terms_avx512, avx512::block_loops()});
#endif
    return sets;
}

InstructionSet fastest_instruction_set() {
    // The list is never empty, as the plain set is always in it.
    return available_instruction_sets().back();
}

} // namespace ondulo

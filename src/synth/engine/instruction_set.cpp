/*
 * Collects the loop sets the running processor can execute, in the order that lets the last entry
 * serve as the fastest.
 */
#include "synth/engine/instruction_set.h"

namespace ondulo {

std::vector<InstructionSet> available_instruction_sets() {
    std::vector<InstructionSet> sets{plain_instruction_set()};
#ifdef ONDULO_HAVE_SIMD_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        sets.push_back(avx2_instruction_set());
    if (__builtin_cpu_supports("avx512f"))
        sets.push_back(avx512_instruction_set());
#endif
    return sets;
}

// The plain set is always present, so the list is never empty here.
InstructionSet fastest_instruction_set() {
    return available_instruction_sets().back();
}

} // namespace ondulo

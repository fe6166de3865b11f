#pragma once

#include "synth/engine/block_loops.h"
#include "synth/engine/term_kernel.h"

#include <vector>

namespace ondulo {

/// The engine's inner loops as built for one instruction set: the term kernel and the loops
/// over the frames around it. Every set gives the same bytes.
struct InstructionSet {
    const char* name; ///< "plain", "avx2" or "avx512"
    TermKernel addTerms;
    BlockLoops loops;
};

/// Each set, from the one source file that builds it for its instructions. The plain one runs
/// everywhere; the others only where the processor has their instructions (see below).
InstructionSet plain_instruction_set();
#ifdef ONDULO_HAVE_SIMD_KERNELS
InstructionSet avx2_instruction_set();   ///< needs AVX2 and FMA
InstructionSet avx512_instruction_set(); ///< needs AVX-512F
#endif

/// Every set this build and this processor can run, the plain one first.
std::vector<InstructionSet> available_instruction_sets();

/// The fastest set this processor runs.
InstructionSet fastest_instruction_set();

} // namespace ondulo

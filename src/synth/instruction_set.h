#pragma once

#include "synth/block_loops.h"
#include "synth/term_kernel.h"

#include <vector>

namespace ondulo {

/// The engine's inner loops as built for one instruction set: the term kernel and the loops
/// over the frames around it. Every set gives the same bytes.
struct InstructionSet {
    const char* name; ///< "plain", "avx2" or "avx512"
    TermKernel addTerms;
    BlockLoops loops;
};

/// Every set this build and this processor can run, the plain one first.
std::vector<InstructionSet> available_instruction_sets();

/// The fastest set this processor runs.
InstructionSet fastest_instruction_set();

} // namespace ondulo

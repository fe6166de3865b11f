// The engine's inner loops as the baseline instruction set runs them: the term kernel with one
// std::sin per frame, and the block loops compiled plainly.
#include "synth/engine/instruction_set.h"
#include "synth/engine/sine_term.h"

namespace ondulo {

namespace {

void add_terms_plain(const TermRow& row, double firstIndex, const double* envelope,
                     std::uint32_t* sums, std::size_t n) {
    for (std::size_t f = 0; f < n; ++f)
        sums[f] += sine_term(row.step, firstIndex + static_cast<double>(f), row.phase,
                             row.amplitude * envelope[f] / 100);
}

} // namespace

} // namespace ondulo

#define INSTRUCTION_SET plain
#include "synth/engine/block_loops-inl.h"

namespace ondulo {

InstructionSet plain_instruction_set() {
    return {"plain", add_terms_plain, plain::block_loops()};
}

} // namespace ondulo

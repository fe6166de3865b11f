/*
 * Adds one row's terms to whatever sums already holds, so the caller sets the starting values and
 * calls it once per row.
 */
#include "synth/term_kernel.h"

#include "synth/sine_term.h"

namespace ondulo {

void add_terms_plain(double step, double phase, double rowAmplitude, double firstIndex,
                     const double* envelope, std::uint32_t* sums, std::size_t n) {
    for (std::size_t f = 0; f < n; ++f)
        sums[f] += sine_term(step, firstIndex + static_cast<double>(f), phase,
                             rowAmplitude * envelope[f] / 100);
}

} // namespace ondulo

#include "synth/term_kernel.h"

#include "synth/sine_term.h"

namespace ondulo {

#ifdef ONDULO_HAVE_SIMD_KERNELS
void add_terms_avx2(double, double, double, double, const double*, std::uint32_t*, std::size_t);
void add_terms_avx512(double, double, double, double, const double*, std::uint32_t*, std::size_t);
#endif

void add_terms_plain(double step, double phase, double rowAmplitude, double firstIndex,
                     const double* envelope, std::uint32_t* sums, std::size_t n) {
    for (std::size_t f = 0; f < n; ++f)
        sums[f] += sine_term(step, firstIndex + static_cast<double>(f), phase,
                             rowAmplitude * envelope[f] / 100);
}

std::vector<NamedTermKernel> available_term_kernels() {
    std::vector<NamedTermKernel> kernels{{"plain", add_terms_plain}};
#ifdef ONDULO_HAVE_SIMD_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        kernels.push_back({"avx2", add_terms_avx2});
    if (__builtin_cpu_supports("avx512f"))
        kernels.push_back({"avx512", add_terms_avx512});
#endif
    return kernels;
}

TermKernel fastest_term_kernel() {
    return available_term_kernels().back().kernel;
}

} // namespace ondulo

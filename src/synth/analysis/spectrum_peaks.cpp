#include "synth/analysis/spectrum_peaks.h"

#include <algorithm>
#include <cmath>
#include <kiss_fftr.h>
#include <memory>
#include <numbers>

namespace ondulo {

namespace {

struct ConfigFree {
    void operator()(kiss_fftr_cfg config) const { kiss_fftr_free(config); }
};

} // namespace

std::vector<double> spectrum_peaks(const std::vector<double>& signal, std::int32_t rate,
                                   std::size_t count, const std::vector<double>& taken,
                                   double apart) {
    std::vector<double> found;
    const std::size_t n = signal.size();
    if (n < 4 || count == 0)
        return found;
    std::size_t size = 1024;
    while (size < std::max<std::size_t>(n, static_cast<std::size_t>(2 * rate)))
        size *= 2;
    const std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, ConfigFree> config(
        kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr));
    std::vector<kiss_fft_scalar> in(size, 0.0F);
    for (std::size_t i = 0; i < n; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                   static_cast<double>(n - 1));
        in[i] = static_cast<kiss_fft_scalar>(signal[i] * window);
    }
    std::vector<kiss_fft_cpx> out(size / 2 + 1);
    kiss_fftr(config.get(), in.data(), out.data());
    std::vector<double> level(out.size());
    for (std::size_t k = 0; k < out.size(); ++k)
        level[k] = std::log(static_cast<double>(out[k].r) * out[k].r +
                            static_cast<double>(out[k].i) * out[k].i + 1e-30);
    const double hertzPerBin = static_cast<double>(rate) / static_cast<double>(size);
    struct Peak {
        double frequency;
        double level;
    };
    std::vector<Peak> peaks;
    for (std::size_t k = 1; k + 1 < level.size(); ++k) {
        if (level[k] <= level[k - 1] || level[k] < level[k + 1])
            continue;
        // The vertex of the parabola through the three log magnitudes.
        const double a = level[k - 1], b = level[k], c = level[k + 1];
        const double denominator = a - 2 * b + c;
        const double shift = denominator < 0 ? 0.5 * (a - c) / denominator : 0;
        const double frequency = (static_cast<double>(k) + shift) * hertzPerBin;
        if (frequency >= 1)
            peaks.push_back({frequency, b});
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const Peak& p, const Peak& q) { return p.level > q.level; });
    const auto near = [apart](const std::vector<double>& list, double f) {
        return std::any_of(list.begin(), list.end(),
                           [f, apart](double g) { return std::abs(f - g) < apart; });
    };
    for (const Peak& peak : peaks) {
        if (found.size() == count)
            break;
        if (!near(taken, peak.frequency) && !near(found, peak.frequency))
            found.push_back(peak.frequency);
    }
    return found;
}

} // namespace ondulo

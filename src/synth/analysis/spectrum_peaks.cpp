/*
 * Turns a signal into a log power spectrum and reads two things from it: where its strongest tones
 * lie, and how much of its power stands out as tone. Both public functions turn away signals under
 * four samples, then start from log_power, which also hands back the bin spacing for converting
 * between bins and hertz. The peak search gathers local maxima first and filters them by strength
 * and distance afterwards.
 */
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

// The log power of `signal`'s spectrum (a Hann window, zero-padded to a resolution of half a
// hertz or finer), and the hertz a bin spans.
std::vector<double> log_power(const std::vector<double>& signal, std::int32_t rate,
                              double& hertzPerBin) {
    const std::size_t n = signal.size();
    std::size_t size = 1024;
    // Doubling up to at least twice the rate keeps bins at half a hertz or finer: at 44100 Hz the
    // size becomes 131072, about 0.34 Hz a bin.
    while (size < std::max<std::size_t>(n, static_cast<std::size_t>(2 * rate)))
        size *= 2;
    const std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, ConfigFree> config(
        kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr));
    std::vector<kiss_fft_cpx> out(size / 2 + 1);
    {
        std::vector<kiss_fft_scalar> in(size, 0.0F);
        for (std::size_t i = 0; i < n; ++i) {
            // Dividing by n - 1 brings the window to zero at both ends, so n must be at least 2.
            const double window =
                0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                     static_cast<double>(n - 1));
            in[i] = static_cast<kiss_fft_scalar>(signal[i] * window);
        }
        kiss_fftr(config.get(), in.data(), out.data());
    }
    std::vector<double> level(out.size());
    // The tiny addend keeps the logarithm finite for an empty bin, at about -69.
    for (std::size_t k = 0; k < out.size(); ++k)
        level[k] = std::log(static_cast<double>(out[k].r) * out[k].r +
                            static_cast<double>(out[k].i) * out[k].i + 1e-30);
    hertzPerBin = static_cast<double>(rate) / static_cast<double>(size);
    return level;
}

} // namespace

std::vector<double> spectrum_peaks(const std::vector<double>& signal, std::int32_t rate,
                                   std::size_t count, const std::vector<double>& taken,
                                   double apart) {
    std::vector<double> found;
    if (signal.size() < 4 || count == 0)
        return found;
    double hertzPerBin = 0;
    const std::vector<double> level = log_power(signal, rate, hertzPerBin);
    struct Peak {
        double frequency;
        double level;
    };
    std::vector<Peak> peaks;
    for (std::size_t k = 1; k + 1 < level.size(); ++k) {
        // Strict on the left only, so two equal bins on top give one peak, not two; the parabola
        // then puts it halfway between them.
        if (level[k] <= level[k - 1] || level[k] < level[k + 1])
            continue;
        // The vertex of the parabola through the three log magnitudes.
        const double a = level[k - 1], b = level[k], c = level[k + 1];
        const double denominator = a - 2 * b + c;
        // With logs 1, 3 and 2 the denominator is -3 and the shift 1/6 of a bin, towards the
        // louder neighbour.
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
        // The list runs strongest first, so of two close peaks the louder stays; a distance of
        // exactly `apart` passes.
        if (!near(taken, peak.frequency) && !near(found, peak.frequency))
            found.push_back(peak.frequency);
    }
    return found;
}

double tonal_share(const std::vector<double>& signal, std::int32_t rate) {
    if (signal.size() < 4)
        return 0;
    double hertzPerBin = 0;
    const std::vector<double> level = log_power(signal, rate, hertzPerBin);
    // The floor around a bin: the mean log power of the bins within 16 Hz, a geometric mean
    // that a noise's bins (any colour) exceed tenfold one time in a few hundred.
    const auto half = static_cast<std::size_t>(std::max(8.0, 16 / hertzPerBin));
    // Running totals give the sum over bins from..to - 1 as one subtraction, whatever the width.
    std::vector<double> sums(level.size() + 1, 0.0);
    for (std::size_t k = 0; k < level.size(); ++k)
        sums[k + 1] = sums[k] + level[k];
    double tonal = 0, total = 0;
    for (std::size_t k = 0; k < level.size(); ++k) {
        const std::size_t from = k > half ? k - half : 0;
        const std::size_t to = std::min(level.size(), k + half + 1);
        const double floor = (sums[to] - sums[from]) / static_cast<double>(to - from);
        const double power = std::exp(level[k]);
        total += power;
        // Ten times the power is a difference of about 2.3 in logs.
        if (level[k] > floor + std::log(10.0))
            tonal += power;
    }
    return total > 0 ? tonal / total : 0;
}

} // namespace ondulo

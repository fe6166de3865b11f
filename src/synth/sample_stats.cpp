/*
 * Bounds the harmonics' sum by assuming that every row in use peaks at once, so signs are dropped.
 */
#include "synth/sample_stats.h"

namespace ondulo {

std::int64_t highest_sum_percent(const SampleSettings& settings, int highestLevel) {
    std::int64_t amplitudes = 0;
    for (int k = 0; k < SampleSettings::kRows; ++k) {
        if (!row_in_use(settings, k))
            continue;
        const std::int64_t amplitude = settings.Harmonics[static_cast<std::size_t>(k)].Amplitude;
        amplitudes += amplitude < 0 ? -amplitude : amplitude;
    }
    // Dividing last truncates only once: 135 * 90 / 100 gives 121.
    return amplitudes * highestLevel / 100;
}

} // namespace ondulo

/*
 * Brings arbitrary 32-bit settings into the ranges the rest of the program works with. Each helper
 * handles one kind of value and can be used alone; within_ranges applies them to a copy and leaves
 * its argument unchanged.
 */
#include "settings/settings_ranges.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace ondulo {

namespace {

constexpr std::array<std::int32_t, 9> kRates = {8000,  11025, 12000, 16000, 22050,
                                                24000, 32000, 44100, 48000};

std::int32_t nearest_rate(std::int32_t rate) {
    // The difference is taken in 64 bits, as it can exceed 32 for extreme rates. On a tie the
    // first, lower rate wins: 14000 becomes 12000.
    return *std::min_element(kRates.begin(), kRates.end(), [rate](std::int32_t a, std::int32_t b) {
        return std::llabs(std::int64_t{a} - rate) < std::llabs(std::int64_t{b} - rate);
    });
}

} // namespace

int rows_counted(const SampleSettings& settings) {
    return std::clamp(settings.HarmonicCount, 0, SampleSettings::kRows);
}

std::int32_t level_in_range(std::int32_t level) {
    return std::clamp(level, kLowestLevel, kHighestLevel);
}

// C++ remainders keep the sign, so a turn is added before the second one: -90 stays -90, becomes
// 270, and remains 270.
std::int32_t phase_in_range(std::int32_t degrees) {
    // The remainder of any 32-bit value is within ±359: no overflow on the way.
    return (degrees % 360 + 360) % 360;
}

std::int32_t highest_frequency(std::int32_t rate) {
    // Below half the rate, not at it: a row there is silent.
    const std::int64_t below = (std::int64_t{rate} + 1) / 2 - 1;
    // 44100 gives 22049 and 11025 gives 5512. Tiny or negative rates are raised to 1, which keeps
    // the bounds in frequency_in_range in order.
    return static_cast<std::int32_t>(std::max<std::int64_t>(below, kLowestFrequency));
}

std::int32_t frequency_in_range(std::int32_t hertz, std::int32_t rate) {
    return std::clamp(hertz, kLowestFrequency, highest_frequency(rate));
}

std::int32_t duration_in_range(std::int32_t seconds, std::int32_t longest) {
    // std::clamp needs its upper bound not to be below the lower, so a `longest` under 1 counts as
    // 1.
    return std::clamp(seconds, 1, std::max(longest, 1));
}

SampleSettings within_ranges(const SampleSettings& settings) {
    SampleSettings s = settings;
    // Comes before the rows, whose frequency limit depends on the corrected rate.
    s.SampleRate = nearest_rate(s.SampleRate);
    s.Channels = s.Channels == 2 ? 2 : 1;
    s.BitsPerSample = s.BitsPerSample == 8 ? 8 : 16;
    s.Duration = duration_in_range(s.Duration);
    s.HarmonicCount = rows_counted(s);
    // All ten rows are corrected, including those beyond HarmonicCount.
    for (Harmonic& h : s.Harmonics) {
        h.Frequency = frequency_in_range(h.Frequency, s.SampleRate);
        h.Amplitude = level_in_range(h.Amplitude);
        h.Phase = phase_in_range(h.Phase);
        h.Enabled = h.Enabled == 1 ? 1 : 0;
    }
    return s;
}

} // namespace ondulo

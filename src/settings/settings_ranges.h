#pragma once

#include "settings/sample_settings.h"

#include <cstdint>

namespace ondulo {

// What settings of any 32-bit value may be relied on to mean, for everything beyond Start's
// own synthesis (which takes a file's values as the synthesis defines them): randomise and
// mutate, the fit, the live preview, the plugin's controls. A settings file or a typed text may
// hold any value; each of these asks here instead of trusting it, and none of them then
// overflows on a value a file can hold.

/// The lowest and highest level of a row, in per cent of full scale.
inline constexpr std::int32_t kLowestLevel = 0;
inline constexpr std::int32_t kHighestLevel = 100;
/// The lowest frequency a row means, in hertz.
inline constexpr std::int32_t kLowestFrequency = 1;
/// The longest sound in seconds: the spinner's range.
inline constexpr std::int32_t kLongestDuration = 100;

/// The rows a consumer walks: `HarmonicCount` brought within 0..10.
int rows_counted(const SampleSettings& settings);
/// A row's level brought within 0..100 %.
std::int32_t level_in_range(std::int32_t level);
/// A phase as the degrees it means, 0..359 (a whole turn more or less is the same phase).
std::int32_t phase_in_range(std::int32_t degrees);
/// The highest frequency below half of `rate`; at least the lowest frequency, for any rate.
std::int32_t highest_frequency(std::int32_t rate);
/// A frequency brought within the lowest frequency and the highest below half of `rate`.
std::int32_t frequency_in_range(std::int32_t hertz, std::int32_t rate);
/// A duration brought within 1..`longest` seconds.
std::int32_t duration_in_range(std::int32_t seconds, std::int32_t longest = kLongestDuration);

/// The settings with every field brought within what it means: the rate one the window offers
/// (the nearest), 1 or 2 channels, 8 or 16 bits, the duration and the number of rows within
/// the spinners' ranges, and each row's frequency, level, phase and switch within theirs.
SampleSettings within_ranges(const SampleSettings& settings);

} // namespace ondulo

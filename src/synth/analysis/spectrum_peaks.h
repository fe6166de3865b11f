#pragma once

#include <cstdint>
#include <vector>

namespace ondulo {

/// The frequencies of the strongest peaks of `signal`'s spectrum (a Hann window, zero-padded
/// to a resolution of half a hertz or finer, each peak placed between bins by a parabola
/// through its log magnitudes), the strongest first; at most `count`, none below 1 Hz nor
/// within `apart` Hz of one in `taken` or of a stronger one.
std::vector<double> spectrum_peaks(const std::vector<double>& signal, std::int32_t rate,
                                   std::size_t count, const std::vector<double>& taken,
                                   double apart = 1.5);

/// The share of `signal`'s energy in spectrum bins that stand at least ten times above the
/// bins around them: near 1 for tones, a few per cent for noise of any colour.
double tonal_share(const std::vector<double>& signal, std::int32_t rate);

} // namespace ondulo

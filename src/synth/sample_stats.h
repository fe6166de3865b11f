#pragma once

#include "settings/sample_settings.h"

#include <algorithm>
#include <cstdint>

namespace ondulo {

/// What the harmonics' sums did in a synthesis. The file keeps each sum wrapped around into
/// the sample's width, so a sum beyond the range is heard as harsh noise; these numbers tell.
struct SampleStats {
    std::int64_t samples = 0; ///< sums computed: one per frame
    std::int64_t wrapped = 0; ///< sums that fell outside the sample range and wrapped around
    std::int64_t peak = 0;    ///< the largest magnitude of any sum, in sample steps

    void add(const SampleStats& other) {
        samples += other.samples;
        wrapped += other.wrapped;
        peak = std::max(peak, other.peak);
    }
};

/// The highest sum the harmonics of `settings` can reach over an envelope whose highest level
/// is `highestLevel` per cent, in per cent of full scale: the magnitudes of the amplitudes of
/// the rows in use, added, times that level. Above 100 the sums wrap around.
std::int64_t highest_sum_percent(const SampleSettings& settings, int highestLevel);

/// The signed sample a sum becomes in the file: 16 bits as they are, 8 bits stored as
/// sum + 127 around 128.
inline std::int32_t sample_of_sum(std::uint32_t sum, int bytesPerSample) {
    return bytesPerSample == 1 ? static_cast<std::int32_t>((sum + 127) & 0xFF) - 128
                               : static_cast<std::int16_t>(sum & 0xFFFF);
}

/// The magnitude of a full-scale sample at `bitsPerSample`: 127 for 8 bits, 32767 for 16, the
/// envelope's top for each.
constexpr std::int64_t full_scale(int bitsPerSample) {
    return bitsPerSample == 8 ? 127 : 32767;
}

} // namespace ondulo

#pragma once

#include <cmath>
#include <cstdint>

namespace ondulo {

/// A rounded term reduced modulo 2^16, which both sample widths divide. Terms too large for an
/// integer (only absurd amplitudes give them) are reduced exactly in floating point.
inline std::uint32_t wrap_term(double rounded) {
    if (std::fabs(rounded) < 0x1p62)
        return static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(static_cast<std::int64_t>(rounded)));
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::fmod(rounded, 65536.0)));
}

/// One harmonic's contribution to a frame, as the synthesis defines it:
/// round(sin(step * index + phase) * amplitude), halves to even, modulo 2^16.
/// `step` is Frequency * 2pi / SampleRate, `index` the frame's SampleIndex (from 1).
inline std::uint32_t sine_term(double step, double index, double phase, double amplitude) {
    return wrap_term(std::nearbyint(std::sin(step * index + phase) * amplitude));
}

} // namespace ondulo

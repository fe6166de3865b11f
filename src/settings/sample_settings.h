#pragma once

#include <array>
#include <cstdint>

namespace ondulo {

/// One sine harmonic row of the settings panel.
struct Harmonic {
    std::int32_t Frequency = 0; ///< Hz
    std::int32_t Amplitude = 0; ///< percent of full scale
    std::int32_t Phase = 0;     ///< degrees
    std::int32_t Enabled = 0;   ///< 1 on; any other value counts as off

    bool operator==(const Harmonic&) const = default;
};

/// The synthesis parameters. Every field is stored as given: a settings file or a typed text
/// may hold values that no sound can be made from (`plan_sound` refuses them).
struct SampleSettings {
    static constexpr int kRows = 10;

    std::int32_t SampleRate = 0;    ///< Hz
    std::int32_t HarmonicCount = 0; ///< rows in use; only the first ten rows exist
    std::int32_t Duration = 0;      ///< seconds
    std::int32_t Channels = 0;      ///< 1 mono, 2 stereo
    std::int32_t BitsPerSample = 0; ///< 8 or 16
    std::array<Harmonic, kRows> Harmonics{};

    bool operator==(const SampleSettings&) const = default;
};

/// Whether row `index` (0 for the first row) takes part in synthesis: its index is below
/// `HarmonicCount` and its `Enabled` is 1. The panel enables the edits of exactly these rows.
bool row_in_use(const SampleSettings& settings, int index);

/// The settings of a first start: 44100 Hz, mono, 16 bits, 1 s, one harmonic; row 1 440 Hz at
/// 20 %, row 2 1000 Hz at 15 %, the other rows 0 Hz at 0 %; every phase 0 and every row on.
SampleSettings first_start_settings();

} // namespace ondulo

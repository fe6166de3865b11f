/*
 * Decides which harmonic rows sound, and supplies the settings used before any others exist.
 */
#include "settings/sample_settings.h"

namespace ondulo {

bool row_in_use(const SampleSettings& settings, int index) {
    // The bounds are tested before the array is read, since HarmonicCount may hold any value.
    return index >= 0 && index < SampleSettings::kRows && index < settings.HarmonicCount &&
           settings.Harmonics[static_cast<std::size_t>(index)].Enabled == 1;
}

SampleSettings first_start_settings() {
    SampleSettings s;
    s.SampleRate = 44100;
    s.HarmonicCount = 1;
    s.Duration = 1;
    s.Channels = 1;
    s.BitsPerSample = 16;
    for (Harmonic& row : s.Harmonics)
        row = Harmonic{0, 0, 0, 1};
    s.Harmonics[0] = {440, 20, 0, 1};
    // Switched on but silent while HarmonicCount is 1; raising the count to 2 brings it in.
    s.Harmonics[1] = {1000, 15, 0, 1};
    return s;
}

} // namespace ondulo

#pragma once

#include "settings/sample_settings.h"

#include <array>

namespace ondulo {

/// The parts of a sound that randomise and mutate leave exactly as they are.
struct ExploreLocks {
    std::array<bool, SampleSettings::kRows> rows{}; ///< a harmonic row: frequency, level, phase, on
    bool envelope = false;
    bool duration = false;
    bool format = false; ///< rate, channels and bits

    bool operator==(const ExploreLocks&) const = default;
};

} // namespace ondulo

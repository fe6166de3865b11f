#pragma once

#include <cstdint>
#include <random>

namespace ondulo {

/// The random numbers of randomise and mutate: a 64-bit Mersenne Twister, whose sequence the
/// standard fixes, and draws made here rather than by the library's distributions (whose
/// algorithms it leaves open), so that a seed gives the same sounds on every build.
class ExploreRandom {
public:
    explicit ExploreRandom(std::uint64_t seed) : engine_(seed) {}

    /// In [0, 1).
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    /// In [low, high).
    double between(double low, double high) { return low + (high - low) * unit(); }
    /// A whole number in [low, high].
    int whole(int low, int high) {
        return low + static_cast<int>(unit() * static_cast<double>(high - low + 1));
    }
    bool chance(double p) { return unit() < p; }

private:
    std::mt19937_64 engine_;
};

} // namespace ondulo

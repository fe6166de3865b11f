#include "synth/explore/sound_explorer.h"

#include "settings/settings_ranges.h"
#include "synth/explore/explore_random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numeric>

namespace ondulo {

namespace {

constexpr int kRows = SampleSettings::kRows;
constexpr int kLowestExplored = 20;
constexpr int kLongestMutation = 30; ///< s: mutate walks the duration within 1..30 s

/// How a category spreads its rows over the spectrum: row k's frequency over the base's.
enum class Spread { Harmonic, Bell, Membrane, Detuned, Major, Minor, Pairs };

struct Recipe {
    int rowsLow, rowsHigh;
    double baseLow, baseHigh; ///< Hz
    Spread spread;
    double tilt;                   ///< each row's level over the previous one's, about
    int durationLow, durationHigh; ///< s
    int rate;
    int bits;
};

Recipe recipe(SoundCategory category) {
    switch (category) {
    case SoundCategory::Bell:
        return {5, 10, 200, 900, Spread::Bell, 0.8, 2, 4, 44100, 16};
    case SoundCategory::Pluck:
        return {3, 8, 110, 440, Spread::Harmonic, 0.6, 1, 2, 44100, 16};
    case SoundCategory::Blip:
        return {1, 3, 400, 1600, Spread::Harmonic, 0.5, 1, 1, 22050, 8};
    case SoundCategory::Laser:
        return {2, 6, 700, 2500, Spread::Detuned, 0.8, 1, 1, 22050, 16};
    case SoundCategory::Swell:
        return {3, 7, 80, 400, Spread::Harmonic, 0.7, 2, 4, 44100, 16};
    case SoundCategory::Hit:
        return {4, 10, 50, 180, Spread::Membrane, 0.85, 1, 1, 44100, 16};
    case SoundCategory::Chord:
        return {3, 8, 130, 400, Spread::Major, 0.85, 2, 3, 44100, 16};
    case SoundCategory::Beats:
        return {2, 6, 150, 600, Spread::Pairs, 0.9, 2, 3, 44100, 16};
    }
    return {1, 1, 440, 440, Spread::Harmonic, 1, 1, 1, 44100, 16};
}

double ratio(Spread spread, int k, ExploreRandom& random) {
    // A struck bell's partials (hum, prime, third, fifth, nominal, …) and a drum head's modes.
    static constexpr double kBell[kRows] = {0.5, 1, 1.19, 1.5, 2, 2.51, 2.66, 3.01, 4.1, 5.43};
    static constexpr double kMembrane[kRows] = {1,    1.59, 2.14, 2.3, 2.65,
                                                2.92, 3.16, 3.5,  3.6, 4.06};
    static constexpr double kMajor[kRows] = {1, 1.25, 1.5, 2, 2.5, 3, 4, 5, 6, 8};
    static constexpr double kMinor[kRows] = {1, 1.2, 1.5, 2, 2.4, 3, 4, 4.8, 6, 8};
    const auto i = static_cast<std::size_t>(k);
    switch (spread) {
    case Spread::Harmonic:
        return k + 1;
    case Spread::Bell:
        return kBell[i];
    case Spread::Membrane:
        return kMembrane[i];
    case Spread::Detuned:
        return (k + 1) * random.between(0.97, 1.03);
    case Spread::Major:
        return kMajor[i];
    case Spread::Minor:
        return kMinor[i];
    case Spread::Pairs:
        return k / 2 + 1;
    }
    return 1;
}

EnvelopeLevels shape(SoundCategory category, ExploreRandom& r) {
    switch (category) {
    case SoundCategory::Bell:
        return attack_decay(r.between(0, 0.01), r.between(0.12, 0.35), 100);
    case SoundCategory::Pluck:
        return attack_decay(r.between(0, 0.01), r.between(0.04, 0.15), 100);
    case SoundCategory::Blip:
        return pulses(r.whole(1, 4), r.between(0.1, 0.35), 100);
    case SoundCategory::Laser:
        // Shots that fall each in a curve of its own, each weaker than the last: no two
        // lasers of one count alike.
        return ramps(r.whole(1, 4), 100, r.between(0.55, 1.0), r.between(1.0, 2.5));
    case SoundCategory::Swell:
        return swell(r.between(0.4, 0.85), 100);
    case SoundCategory::Hit: {
        EnvelopeLevels levels = attack_decay(0.002, r.between(0.03, 0.1), 100);
        roughen(levels, r.whole(5, 20), r);
        return levels;
    }
    case SoundCategory::Chord:
        return attack_decay(r.between(0.03, 0.2), r.between(0.4, 1.0), 100);
    case SoundCategory::Beats:
        return swell(r.between(0.15, 0.5), 100);
    }
    return attack_decay(0, 1, 100);
}

/// `count` brought between the bounds that keep every locked row in use, or out of it, as it
/// is in `s`.
int keep_locked_rows(int count, const SampleSettings& s, const ExploreLocks& locks) {
    int low = 1, high = kRows;
    for (int k = 0; k < kRows; ++k)
        if (locks.rows[static_cast<std::size_t>(k)]) {
            if (k < s.HarmonicCount)
                low = std::max(low, k + 1);
            else
                high = std::min(high, k);
        }
    return std::clamp(count, low, std::max(low, high));
}

/// The rows in use that are not locked share `budget` per cent less what the locked ones in
/// use take; more than that is folded back below it, as far as it went over.
void fold_levels(SampleSettings& s, const ExploreLocks& locks, int budget) {
    // A file may hold any level: the sums are wide enough for ten of the largest.
    std::int64_t locked = 0;
    std::int64_t free = 0;
    for (int k = 0; k < rows_counted(s); ++k)
        (locks.rows[static_cast<std::size_t>(k)] ? locked : free) +=
            s.Harmonics[static_cast<std::size_t>(k)].Amplitude;
    const std::int64_t room = std::max<std::int64_t>(budget - locked, 0);
    if (free <= room)
        return;
    const double scale = static_cast<double>(std::max<std::int64_t>(room - (free - room), 0)) /
                         static_cast<double>(free);
    for (int k = 0; k < rows_counted(s); ++k)
        if (!locks.rows[static_cast<std::size_t>(k)]) {
            auto& a = s.Harmonics[static_cast<std::size_t>(k)].Amplitude;
            a = static_cast<int>(std::floor(a * scale));
        }
}

int nyquist_bound(const SampleSettings& s) {
    return std::max(s.SampleRate / 2 - 1, kLowestExplored + 1);
}

} // namespace

void randomise(ExploredSound& sound, SoundCategory category, const ExploreLocks& locks,
               ExploreRandom& random) {
    SampleSettings& s = sound.settings;
    const Recipe r = recipe(category);
    if (!locks.format) {
        s.SampleRate = r.rate;
        s.BitsPerSample = r.bits;
        if (s.Channels != 1 && s.Channels != 2)
            s.Channels = 1;
    }
    if (!locks.duration)
        s.Duration = random.whole(r.durationLow, r.durationHigh);
    s.HarmonicCount = keep_locked_rows(random.whole(r.rowsLow, r.rowsHigh), s, locks);

    double highestRatio = 1;
    std::array<double, kRows> ratios{};
    for (int k = 0; k < s.HarmonicCount; ++k) {
        ratios[static_cast<std::size_t>(k)] = ratio(r.spread, k, random);
        highestRatio = std::max(highestRatio, ratios[static_cast<std::size_t>(k)]);
    }
    if (r.spread == Spread::Major && random.chance(0.5))
        for (int k = 0; k < s.HarmonicCount; ++k)
            ratios[static_cast<std::size_t>(k)] = ratio(Spread::Minor, k, random);
    // The base as the category has it, lowered where its highest row would not be heard.
    const double base =
        std::min(random.between(r.baseLow, r.baseHigh), 0.45 * s.SampleRate / highestRatio);

    std::array<double, kRows> weights{};
    double weight = 1;
    for (int k = 0; k < kRows; ++k, weight *= r.tilt) {
        const auto i = static_cast<std::size_t>(k);
        if (locks.rows[i])
            continue;
        Harmonic& h = s.Harmonics[i];
        if (k >= s.HarmonicCount) {
            h = Harmonic{0, 0, 0, 1};
            continue;
        }
        int frequency = static_cast<int>(std::lround(base * ratios[i]));
        if (r.spread == Spread::Pairs && k % 2 == 1)
            frequency += random.whole(1, 7);
        h.Frequency = std::clamp(frequency, kLowestExplored, nyquist_bound(s));
        h.Phase = random.whole(0, 359);
        h.Enabled = 1;
        weights[i] = weight * random.between(0.5, 1.0);
    }
    double locked = 0;
    for (int k = 0; k < s.HarmonicCount; ++k)
        if (locks.rows[static_cast<std::size_t>(k)])
            locked += s.Harmonics[static_cast<std::size_t>(k)].Amplitude;
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    const double room = std::max(random.between(70, 95) - locked, 0.0);
    for (int k = 0; k < s.HarmonicCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!locks.rows[i])
            s.Harmonics[i].Amplitude =
                total > 0 ? static_cast<int>(std::floor(room * weights[i] / total)) : 0;
    }
    if (!locks.envelope)
        sound.levels = shape(category, random);
}

void mutate(ExploredSound& sound, const ExploreLocks& locks, ExploreRandom& random) {
    SampleSettings& s = sound.settings;
    if (!locks.format && random.chance(0.03)) {
        const auto* at =
            std::find(std::begin(kExploreRates), std::end(kExploreRates), s.SampleRate);
        const int here = at == std::end(kExploreRates) ? 3 : static_cast<int>(at - kExploreRates);
        const int next = reflect_into(here + (random.chance(0.5) ? 1 : -1), 0,
                                      static_cast<int>(std::size(kExploreRates)) - 1);
        s.SampleRate = kExploreRates[next];
    }
    if (!locks.duration && random.chance(0.1))
        s.Duration = reflect_into(std::clamp(s.Duration, 1, kLongestMutation) +
                                      (random.chance(0.5) ? 1 : -1),
                                  1, kLongestMutation);
    // A count a file brought from outside the rows is walked from the nearest row count.
    if (random.chance(0.05))
        s.HarmonicCount = keep_locked_rows(
            reflect_into(rows_counted(s) + (random.chance(0.5) ? 1 : -1), 1, kRows), s, locks);
    const int top = nyquist_bound(s);
    // Rows out of use keep their numbers until they come into use.
    for (int k = 0; k < rows_counted(s); ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (locks.rows[i])
            continue;
        Harmonic& h = s.Harmonics[i];
        // Numbers a file brought from outside the ranges are brought in first.
        const double moved =
            std::clamp(h.Frequency, kLowestExplored, top) * random.between(0.97, 1.03);
        h.Frequency = reflect_into(static_cast<int>(std::lround(moved)), kLowestExplored, top);
        h.Amplitude = reflect_into(level_in_range(h.Amplitude) + random.whole(-4, 4), kLowestLevel,
                                   kHighestLevel);
        h.Phase = phase_in_range(phase_in_range(h.Phase) + random.whole(-20, 20));
    }
    fold_levels(s, locks, 100);
    if (!locks.envelope)
        bend(sound.levels, 8, random);
}

} // namespace ondulo

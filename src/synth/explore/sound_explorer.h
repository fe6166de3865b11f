#pragma once

#include "settings/sample_settings.h"
#include "synth/explore/envelope_shapes.h"
#include "synth/explore/explore_locks.h"
#include "synth/explore/sound_category.h"

namespace ondulo {

class ExploreRandom;

/// A sound as randomise and mutate see it: the settings and the picture's envelope.
struct ExploredSound {
    SampleSettings settings;
    EnvelopeLevels levels{};

    bool operator==(const ExploredSound&) const = default;
};

/// A new sound within `category`'s ranges: the rows in use, their frequencies, levels and
/// phases, the duration, the rate and bits (the channels stay), and an envelope drawn by the
/// category's shape. Locked parts stay exactly as they are; the levels of the rows in use add
/// up to at most 95 % with the locked ones, so nothing wraps around.
void randomise(ExploredSound& sound, SoundCategory category, const ExploreLocks& locks,
               ExploreRandom& random);

/// The sound changed a little: in each row in use, the frequency by up to 3 %, the level by up to 4
/// points, each phase by up to 20°; now and then the duration by a second, the number of rows by
/// one, the rate to a neighbour; the envelope bent, not redrawn. Every walk is kept in range by
/// reflection, so that mutations in a row keep wandering instead of settling. Locked parts
/// stay exactly as they are.
void mutate(ExploredSound& sound, const ExploreLocks& locks, ExploreRandom& random);

/// The rates randomise and mutate choose from.
inline constexpr int kExploreRates[] = {11025, 22050, 32000, 44100, 48000};

} // namespace ondulo

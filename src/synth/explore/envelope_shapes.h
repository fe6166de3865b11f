#pragma once

#include "synth/envelope_nodes.h"

#include <array>

namespace ondulo {

class ExploreRandom;

/// An envelope as the picture draws it: each column's level in per cent of the height, 0 for
/// a column without black.
using EnvelopeLevels = std::array<int, kPictureColumns>;

/// The levels of a picture's columns.
EnvelopeLevels envelope_levels(const BlackMask& black);
/// The nodes the synthesis reads off a picture of `levels` at `bitsPerSample`.
EnvelopeNodes envelope_nodes(const EnvelopeLevels& levels, std::int32_t bitsPerSample);

/// Shapes, all at `peak` per cent at their highest. Positions and lengths are fractions of
/// the picture's width.
/// A straight rise over `attack`, then a decay that falls to a third every `decay`.
EnvelopeLevels attack_decay(double attack, double decay, double peak);
/// A smooth rise to the top at `top`, then a smooth fall to nothing at the end.
EnvelopeLevels swell(double top, double peak);
/// `count` equal pulses, each up for `duty` of its period, with a short fade in and out.
EnvelopeLevels pulses(int count, double duty, double peak);
/// `count` ramps in a row, each falling from its peak to nothing, in a line (`curve` 1) or
/// bowed (above 1: falling fast first): the first's peak is `peak`, and each next one's the one
/// before it times `fall` (1: all alike).
EnvelopeLevels ramps(int count, double peak, double fall = 1, double curve = 1);
/// Noise-like jaggedness: every column moved by up to `depth` per cent, kept within 1..100
/// where it sounded and silent where it was silent.
void roughen(EnvelopeLevels& levels, int depth, ExploreRandom& random);
/// The envelope bent a little: a smooth curve through a few random offsets of up to `depth`
/// per cent is added, and a level pushed past 0 or 100 comes back by as much.
void bend(EnvelopeLevels& levels, double depth, ExploreRandom& random);

/// `value` brought back into [low, high] by reflection at the ends, as a random walk is kept
/// in range without piling up at its bounds.
int reflect_into(int value, int low, int high);

} // namespace ondulo

#pragma once

#include "export/instrument_sound.h"

#include <string>
#include <vector>

namespace ondulo {

/// The bytes of a SoundFont 2 bank holding `sounds`: a preset each (programs 0 to 127 of bank
/// 0, then of bank 1, ...), named after the sound, whose instrument plays the sound over the
/// whole keyboard, velocity to level (SoundFont's default), at its root key, looping the
/// whole sound or once, and fading on release. Samples are 16 bits at the sound's rate; a
/// stereo sound is a linked pair of samples panned hard left and right.
std::string soundfont_bytes(const std::vector<InstrumentSound>& sounds,
                            const std::string& bankName);

} // namespace ondulo

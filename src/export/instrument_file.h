#pragma once

#include "export/instrument_sound.h"

#include <optional>
#include <string>
#include <vector>

namespace ondulo {

/// The sampler formats an instrument is written in, by the file's extension.
enum class InstrumentFormat { SoundFont, Sfz };

/// The format `path` names (.sf2 or .sfz, in any case); nothing for another name.
std::optional<InstrumentFormat> instrument_format(const std::string& path);

/// Writes `sounds` as the sampler instrument `path`, and returns every file written.
/// SoundFont: one bank, a preset per sound. SFZ: one sound is `path` and its WAV (the same
/// name, .wav) in the folder `samples` beside it; several are an SFZ file each, named after
/// the sound, in `path`'s folder, with their WAVs in `samples`, and with `keyRanges` also
/// `path` itself, playing each on a range of keys of its own. Each file replaces an existing one
/// only when complete; throws what writing throws.
std::vector<std::string> write_instrument(const std::string& path,
                                          const std::vector<InstrumentSound>& sounds,
                                          bool keyRanges);

/// The files `write_instrument` would write, in its order, to check beforehand.
std::vector<std::string> instrument_files(const std::string& path,
                                          const std::vector<std::string>& names, bool keyRanges);

} // namespace ondulo

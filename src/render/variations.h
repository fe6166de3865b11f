#pragma once

#include "settings/sample_settings.h"
#include "synth/explore/explore_locks.h"
#include "synth/explore/sound_category.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ondulo {

/// What --variations asks for: how many, from which seed, by mutating the start or making new
/// sounds of a category, with what locked.
struct VariationRequest {
    int count = 0;
    std::uint64_t seed = 0;
    std::optional<SoundCategory> category; ///< --randomise; else --mutate
    ExploreLocks locks;
    /// --force: the files of an earlier run under the same names are replaced; else refused.
    bool replace = false;
};

/// One variation written: its picture and settings files, and the settings.
struct Variation {
    std::string picture;
    std::string settingsFile;
    SampleSettings settings;
};

/// Where variation k (from 1) goes: its path without the extension.
using VariationNaming = std::function<std::string(int k)>;

/// Writes each variation of the sound `start` with `picture` (none: a blank envelope) as
/// `<folder>/<name>-001.bmp` and `.set`, …, where the name is the picture's, or the
/// category's without one, and the folder `outputDir`, else the picture's. The same request
/// from the same sound writes the same bytes. Unless `request.replace`, a name already taken
/// (a picture, a settings file, or a sound with `soundExtension`, ".wav" and so on) is refused
/// before anything is written. `naming`, when given, names them instead (a pack's names).
/// Throws what writing a file throws.
std::vector<Variation> write_variations(const VariationRequest& request,
                                        const SampleSettings& start,
                                        const std::optional<std::string>& picture,
                                        const std::optional<std::string>& outputDir,
                                        const std::string& soundExtension,
                                        const VariationNaming& naming = {});

/// Reads --lock's list ("rows,envelope", "row3,format"); nothing when a word is not known.
std::optional<ExploreLocks> parse_locks(const std::string& list);

} // namespace ondulo

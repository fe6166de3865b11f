#pragma once

#include "export/instrument_sound.h"
#include "export/loudness.h"

#include <optional>
#include <string>
#include <vector>

namespace ondulo {

/// Where a sound of a pack goes: `<dir>/<category>/<category>_<name>_NN`, its sound, settings
/// and picture each with their extension.
struct PackPlace {
    std::string category;
    std::string name;
    std::string base; ///< the path without extension
};

/// The category of a picture in a pack: the name of the folder it comes from.
std::string source_folder_name(const std::string& picture);

/// The places of `pictures` in a pack in `dir`: a folder per source folder, numbered from 01
/// within each (with more digits past 99).
std::vector<PackPlace> pack_places(const std::string& dir,
                                   const std::vector<std::string>& pictures);

/// The place of variation `k` of `count` of `category`, named `name`.
PackPlace pack_place(const std::string& dir, const std::string& category, const std::string& name,
                     int k, int count);

/// One sound written into a pack, as pack.json lists it.
struct PackedSound {
    PackPlace place;
    std::string extension; ///< of the sound: "wav", "flac", ...
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int32_t bits = 0;
    std::int64_t frames = 0;
    Loudness loudness;
    bool loop = false;
    int rootKey = InstrumentSound::kDefaultRootKey;
};

/// The name of the pack's list in its folder.
inline constexpr const char* kPackList = "pack.json";

/// The text of pack.json: every sound with its files (relative to `dir`), loudness, peaks,
/// duration, loop and root key.
std::string pack_json(const std::string& dir, const std::vector<PackedSound>& sounds);

/// A number of decibels for JSON, to a hundredth; null for a silence's -inf.
std::string json_decibels(double value);

} // namespace ondulo

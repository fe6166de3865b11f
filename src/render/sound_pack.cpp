/*
 * Works out where each sound of a pack goes and describes the finished pack as JSON. pack_places
 * makes two passes over the pictures, first counting them per source folder and then numbering
 * them, because the width of a number depends on the folder's total. pack_json later builds the
 * sound, settings and picture paths from the same base, so the files must have been written under
 * that base with the extensions used there.
 */
#include "render/sound_pack.h"

#include "render/render_report.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace ondulo {

namespace {

// Purely a comparison of the two path texts, without touching the disk, so both must be absolute
// or both relative. generic_string gives forward slashes on every platform.
std::string relative(const std::string& path, const std::string& dir) {
    return std::filesystem::path(path).lexically_relative(dir).generic_string();
}

} // namespace

std::string source_folder_name(const std::string& picture) {
    std::error_code ec;
    // Made absolute first, so that a bare "hit.bmp" takes the name of the current folder;
    // resolving ".." and links gives the folder's real name. An error leaves an empty path instead
    // of throwing.
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(picture, ec), ec).parent_path();
    const std::string name = folder.filename().string();
    // The name is empty for a picture in the root folder, or when the path could not be resolved.
    return name.empty() ? "sounds" : name;
}

PackPlace pack_place(const std::string& dir, const std::string& category, const std::string& name,
                     int k, int count) {
    // At least two digits, more when the total needs them: variation 7 of 12 ends in "_07", and 7
    // of 100 in "_007", so the names sort in order.
    const int digits = std::max(2, static_cast<int>(std::to_string(count).size()));
    char number[16];
    std::snprintf(number, sizeof number, "_%0*d", digits, k);
    const std::string stem = category + "_" + name + number;
    return {category, name, (std::filesystem::path(dir) / category / stem).string()};
}

std::vector<PackPlace> pack_places(const std::string& dir,
                                   const std::vector<std::string>& pictures) {
    // Keyed by folder name, not by full path: two source folders of the same name share one
    // category and one run of numbers, so their files cannot collide.
    std::map<std::string, int> counts;
    for (const std::string& picture : pictures)
        ++counts[source_folder_name(picture)];
    std::map<std::string, int> numbered;
    std::vector<PackPlace> places;
    for (const std::string& picture : pictures) {
        const std::string category = source_folder_name(picture);
        places.push_back(pack_place(dir, category, std::filesystem::path(picture).stem().string(),
                                    ++numbered[category], counts[category]));
    }
    return places;
}

std::string json_decibels(double value) {
    // JSON has no way to write an infinity or a NaN.
    if (!std::isfinite(value))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string pack_json(const std::string& dir, const std::vector<PackedSound>& sounds) {
    std::string text =
        "{\"software\":" + json_string(std::string("Ondulo ") + ONDULO_VERSION) + ",\"sounds\":[";
    bool first = true;
    for (const PackedSound& s : sounds) {
        char seconds[32];
        // A rate of zero or less gives 0 instead of a division by zero; 66150 frames at 44100 Hz
        // give "1.5".
        std::snprintf(seconds, sizeof seconds, "%.6g",
                      s.sampleRate > 0 ? static_cast<double>(s.frames) / s.sampleRate : 0.0);
        text +=
            std::string(first ? "\n" : ",\n") + "{\"category\":" + json_string(s.place.category) +
            ",\"name\":" + json_string(s.place.name) +
            ",\"sound\":" + json_string(relative(s.place.base + "." + s.extension, dir)) +
            ",\"settings\":" + json_string(relative(s.place.base + ".set", dir)) +
            ",\"picture\":" + json_string(relative(s.place.base + ".bmp", dir)) +
            ",\"sample_rate\":" + std::to_string(s.sampleRate) +
            ",\"channels\":" + std::to_string(s.channels) + ",\"bits\":" + std::to_string(s.bits) +
            ",\"frames\":" + std::to_string(s.frames) + ",\"seconds\":" + seconds +
            ",\"loudness_lufs\":" + json_decibels(s.loudness.integrated) +
            ",\"sample_peak_dbfs\":" + json_decibels(s.loudness.samplePeak) +
            ",\"true_peak_dbtp\":" + json_decibels(s.loudness.truePeak) +
            ",\"loop\":" + (s.loop ? "true" : "false") +
            ",\"root_key\":" + std::to_string(s.rootKey) + "}";
        first = false;
    }
    return text + "\n]}\n";
}

} // namespace ondulo

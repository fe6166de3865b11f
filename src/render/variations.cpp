/*
 * Makes a numbered series of sounds from one starting sound, and reads the list of what must stay
 * unchanged in them. write_variations settles folder and name, checks every target for an existing
 * file, and only then draws and writes. One random generator runs through the whole series, so the
 * order of the draws is part of the result. The sound files themselves are not written here; the
 * returned list gives the caller the settings and paths for that.
 */
#include "render/variations.h"

#include "fileio/path_parts.h"
#include "picture/canvas.h"
#include "picture/envelope_drawing.h"
#include "render/input_files.h"
#include "settings/settings_file.h"
#include "synth/explore/explore_random.h"
#include "synth/explore/sound_explorer.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace ondulo {

std::vector<Variation> write_variations(const VariationRequest& request,
                                        const SampleSettings& start,
                                        const std::optional<std::string>& picture,
                                        const std::optional<std::string>& outputDir,
                                        const std::string& soundExtension,
                                        const VariationNaming& naming) {
    ExploredSound from{start, {}};
    std::filesystem::path folder = outputDir.value_or(".");
    std::string name = request.category ? std::string(category_key(*request.category)) : "sound";
    // With a picture, its drawn curve becomes the starting envelope and its stem replaces the
    // category's name; its folder is used only when no output folder was given.
    if (picture) {
        from.levels = envelope_levels(Canvas(read_picture_file(*picture)).blackMask());
        const std::filesystem::path path(*picture);
        name = path.stem().string();
        if (!outputDir)
            folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    }
    const auto baseOf = [&folder, &name, &naming](int k) {
        if (naming)
            return naming(k);
        char number[16];
        // Three digits at least: 7 gives "-007", and 1000 gives "-1000".
        std::snprintf(number, sizeof number, "-%03d", k);
        return (folder / (name + number)).string();
    };
    // An earlier run's files (another seed, another count) are the user's until asked.
    if (!request.replace)
        for (int k = 1; k <= request.count; ++k)
            for (const std::string& extension :
                 {std::string(".bmp"), std::string(".set"), soundExtension}) {
                // With an error code, exists does not throw; a path that cannot be examined counts
                // as free here, and trouble with it shows when the file is written.
                std::error_code error;
                const std::string path = baseOf(k) + extension;
                if (std::filesystem::exists(path, error))
                    throw std::runtime_error(path + " is there already, from an earlier run; give "
                                                    "--force to replace that run's files");
            }
    // Created once, outside the loop: seeding it again for each variation would make them all
    // alike. Variation 3 therefore depends on the draws made for 1 and 2, and drawing in another
    // order would change what a seed produces.
    ExploreRandom random(request.seed);
    std::vector<Variation> written;
    for (int k = 1; k <= request.count; ++k) {
        // Each variation starts from a fresh copy of the original, so changes do not pile up from
        // one to the next.
        ExploredSound sound = from;
        if (request.category)
            randomise(sound, *request.category, request.locks, random);
        else
            mutate(sound, request.locks, random);
        const std::string base = baseOf(k);
        // Done for each variation because a naming function may send them to different folders. A
        // base without a folder has an empty parent, which create_directories would reject, so "."
        // stands in.
        std::filesystem::create_directories(std::filesystem::path(base).parent_path().empty()
                                                ? std::filesystem::path(".")
                                                : std::filesystem::path(base).parent_path());
        save_envelope_picture(sound.levels, base + ".bmp");
        SaveSampleSettings(sound.settings, base + ".set");
        written.push_back({base + ".bmp", base + ".set", sound.settings});
    }
    return written;
}

std::optional<ExploreLocks> parse_locks(const std::string& list) {
    ExploreLocks locks;
    std::istringstream words(list);
    std::string word;
    // An empty list yields no words and so no locks, whereas an empty word between two commas is
    // unknown and refuses the list.
    while (std::getline(words, word, ',')) {
        // Besides the fixed words, "row" with one or two digits is accepted if the number is 1 to
        // 10: "row3" locks index 2, while "row0" and "row11" refuse the whole list. The length and
        // digit tests come before std::stoi, which would throw on a text without digits or on a
        // number too large.
        if (word == "rows")
            locks.rows.fill(true);
        else if (word == "envelope")
            locks.envelope = true;
        else if (word == "duration")
            locks.duration = true;
        else if (word == "format")
            locks.format = true;
        else if (word.rfind("row", 0) == 0 && word.size() > 3 && word.size() <= 5 &&
                 word.find_first_not_of("0123456789", 3) == std::string::npos &&
                 std::stoi(word.substr(3)) >= 1 && std::stoi(word.substr(3)) <= 10)
            locks.rows[static_cast<std::size_t>(std::stoi(word.substr(3)) - 1)] = true;
        else
            return std::nullopt;
    }
    return locks;
}

} // namespace ondulo

/*
 * Writes a set of sounds as one SoundFont, or as SFZ texts with a WAV for each sound, chosen by
 * the path's extension. A path that is not `.sf2` takes the SFZ way. `sfzFiles` alone decides the
 * SFZ and WAV names, and both the listing and the writing use it, so the files announced
 * beforehand are the ones written.
 */
#include "export/instrument_file.h"

#include "export/sfz_writer.h"
#include "export/soundfont_writer.h"
#include "fileio/path_parts.h"
#include "fileio/safe_file_writer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ondulo {

namespace {

std::string beside(const std::string& path, const std::string& fileName) {
    return (std::filesystem::path(path).parent_path() / fileName).string();
}

// The folder beside an SFZ file that holds its samples: apart from the sounds that Start
// writes beside the pictures, which a sample of the same name would replace.
constexpr const char* kSampleFolder = "samples";

// The SFZ file and its WAV for each sound, in order.
std::vector<std::pair<std::string, std::string>> sfzFiles(const std::string& path,
                                                          const std::vector<std::string>& names) {
    // A single sound takes the path itself: `out/set.sfz` with `out/samples/set.wav`. Sounds `a`
    // and `b` give `out/a.sfz` and `out/b.sfz`, each with its WAV in `out/samples`. The names must
    // differ, since equal ones lead to the same files.
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : names) {
        const std::string sfz = names.size() == 1 ? path : beside(path, name + ".sfz");
        files.emplace_back(sfz,
                           beside(path, std::string(kSampleFolder) + "/" +
                                            std::filesystem::path(sfz).stem().string() + ".wav"));
    }
    return files;
}

void writeText(const std::string& path, const std::string& text) {
    write_file_safely(path, text.data(), text.size());
}

} // namespace

std::optional<InstrumentFormat> instrument_format(const std::string& path) {
    std::string extension = extension_of(path);
    // The lambda takes an unsigned char because `std::tolower` is undefined for negative values,
    // which bytes outside ASCII may have.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".sf2")
        return InstrumentFormat::SoundFont;
    if (extension == ".sfz")
        return InstrumentFormat::Sfz;
    return std::nullopt;
}

std::vector<std::string> instrument_files(const std::string& path,
                                          const std::vector<std::string>& names, bool keyRanges) {
    if (instrument_format(path) == InstrumentFormat::SoundFont)
        return {path};
    std::vector<std::string> files;
    for (const auto& [sfz, wav] : sfzFiles(path, names)) {
        files.push_back(sfz);
        files.push_back(wav);
    }
    // With one sound the path is already in the list, as that sound's own SFZ file.
    if (keyRanges && names.size() > 1)
        files.push_back(path);
    return files;
}

std::vector<std::string> write_instrument(const std::string& path,
                                          const std::vector<InstrumentSound>& sounds,
                                          bool keyRanges) {
    if (instrument_format(path) == InstrumentFormat::SoundFont) {
        const std::string bank = soundfont_bytes(
            sounds,
            sounds.size() == 1 ? sounds.front().name : std::filesystem::path(path).stem().string());
        write_file_safely(path, bank.data(), bank.size());
        return {path};
    }
    std::vector<std::string> names;
    for (const InstrumentSound& sound : sounds)
        names.push_back(sound.name);
    const auto files = sfzFiles(path, names);
    std::vector<SfzRegion> all;
    // At most one range for each of the 128 MIDI keys: of 200 sounds, those past the ranges still
    // get their own files but stay out of the combined one.
    const auto ranges = key_ranges(static_cast<int>(std::min<std::size_t>(sounds.size(), 128)));
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const InstrumentSound& sound = sounds[i];
        // Relative to the SFZ file, so the folder can be moved as a whole.
        const std::string wavName =
            std::string(kSampleFolder) + "/" + file_name_part(files[i].second);
        // Does nothing if the folder exists; it must be there before the WAV is written.
        std::filesystem::create_directories(std::filesystem::path(files[i].second).parent_path());
        write_instrument_wav(files[i].second, sound);
        // Alone, a sound spans keys 0 to 127 around its own root key; in the combined file its
        // root is the middle of its range.
        writeText(files[i].first, sfz_text({SfzRegion{&sound, wavName, 0, 127, sound.rootKey}}));
        if (i < ranges.size())
            all.push_back(SfzRegion{&sound, wavName, ranges[i].first, ranges[i].second,
                                    middle_key(ranges[i])});
    }
    if (keyRanges && sounds.size() > 1)
        writeText(path, sfz_text(all));
    return instrument_files(path, names, keyRanges);
}

} // namespace ondulo

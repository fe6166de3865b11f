#pragma once

#include "export/instrument_sound.h"
#include "export/loudness.h"
#include "render/sound_file_writer.h"
#include "render/sound_format.h"
#include "render/variations.h"
#include "settings/sample_settings.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ondulo {

/// A change of the settings named on the command line.
using SettingsOverride = std::function<void(SampleSettings&)>;

/// What the renderer's command line asks for.
struct RenderOptions {
    std::optional<std::string> settings; ///< --settings; default.set when there is one
    std::optional<std::string> output;   ///< --output; "-" for standard output
    std::optional<std::string> outputDir;
    std::optional<SoundFormat> format; ///< --format as given
    std::optional<std::string> writeSettings;
    std::optional<std::string> analyse;      ///< --analyse: the sound file to fit
    std::optional<std::string> writePicture; ///< with --analyse
    EncodeOptions encode;
    bool quiet = false;
    bool json = false;
    bool help = false;
    bool version = false;
    bool listFormats = false;
    bool force = false; ///< --force: an earlier run's files of --variations or --analyse go
    std::vector<SettingsOverride> overrides;
    std::vector<int> harmonicRows; ///< the rows given by --harmonic, 1 to 10
    std::vector<std::string> pictures;
    /// --variations N --seed S --mutate | --randomise CATEGORY [--lock LIST]
    std::optional<VariationRequest> variations;
    /// --instrument: a sampler instrument (.sf2 or .sfz) of every sound, instead of sound files
    std::optional<std::string> instrument;
    bool settingsBeside = false; ///< --settings-beside: each picture's own .set where it has one
    bool keyRanges = false;      ///< --key-ranges: an SFZ file of the sounds across the keys
    bool loop = false;           ///< --loop: the whole sound loops (a WAV's smpl chunk)
    int rootKey = InstrumentSound::kDefaultRootKey; ///< --root-key: the note at which a sound plays
                                                    ///< its own pitch
    LoudnessTarget loudness;                        ///< --loudness, --peak, --true-peak
    std::optional<std::string> pack; ///< --pack DIR: a folder per category, and pack.json
    bool seedGiven = false;
    bool mutate = false;
    bool locksGiven = false;

    /// Whether the sound goes to standard output.
    bool toStandardOutput() const { return output && *output == "-"; }
    /// The format written: --output's extension, else --format, else WAV.
    SoundFormat outputFormat() const;
    /// With --analyse: the most rows the fit may use, --harmonics or all ten.
    int fitRows() const;
};

/// A command line that asks for nothing sensible: why, in one line.
struct UsageError {
    std::string text;
};

/// Reads the command line as people expect: long options with their value after a space or
/// an `=`, short ones (`-o FILE`, `-oFILE`, `-qV`), `--` before pictures that begin with a
/// dash. Throws UsageError.
RenderOptions parse_render_options(int argc, const char* const* argv);

} // namespace ondulo

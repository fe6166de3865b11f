#include "render/render_command.h"

#include "fileio/file_error.h"
#include "fileio/path_parts.h"
#include "picture/canvas.h"
#include "render/analyse_command.h"
#include "render/input_files.h"
#include "render/render_options.h"
#include "render/render_report.h"
#include "render/sound_file_writer.h"
#include "render/sound_format.h"
#include "render/variations.h"
#include "settings/settings_file.h"
#include "synth/sound_plan.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace ondulo {

namespace {

constexpr const char* kUsage =
    "Usage: ondulo-render [OPTION...] PICTURE.bmp...\n"
    "       ondulo-render [OPTION...] --write-settings FILE [PICTURE.bmp...]\n"
    "       ondulo-render --variations N --seed S --mutate|--randomise CAT [OPTION...] "
    "[PICTURE.bmp]\n"
    "       ondulo-render --analyse SOUND [--harmonics N] [--write-settings FILE]\n"
    "                     [--write-picture FILE.bmp] [--json]\n"
    "\n"
    "Synthesises the sound of each envelope picture, as the Start button does, without a "
    "window.\n"
    "\n"
    "Files:\n"
    "  -s, --settings FILE   sample settings to use (default: default.set in the current\n"
    "                        folder; without one, the settings of the window's first start)\n"
    "  -o, --output FILE     the file to write, for one picture only; its extension chooses\n"
    "                        the format; - writes to standard output (WAV unless --format\n"
    "                        says otherwise; FLAC and AIFF go back to their start and need a\n"
    "                        file), and every message then goes to standard error\n"
    "  -d, --output-dir DIR  write each sound into DIR instead of beside its picture; DIR is\n"
    "                        created when missing, with its parents\n"
    "  -f, --format EXT      the format: wav (the default; the bytes of Start), flac, aiff,\n"
    "                        aif (lossless), ogg (Vorbis), opus, mp3 (lossy); see\n"
    "                        --list-formats for the rates each takes\n"
    "      --write-settings FILE\n"
    "                        write the settings in effect (the file's, with every option\n"
    "                        below applied) as a settings file the window opens; with no\n"
    "                        picture, only that\n"
    "Settings over the file's, read by the window's number rule:\n"
    "      --rate HZ         sample rate\n"
    "      --duration S      duration in whole seconds\n"
    "      --channels 1|2    mono or stereo\n"
    "      --bits 8|16       bits per sample\n"
    "      --harmonics N     number of harmonic rows in use\n"
    "      --harmonic K=FREQ,AMP,PHASE[,on|off]\n"
    "                        row K (1 to 10): frequency in Hz, amplitude in per cent of full\n"
    "                        scale, start phase in degrees, switched on or off; repeatable.\n"
    "                        Rows beyond --harmonics are not used, and a row sounds only\n"
    "                        when it is on; without on|off a row keeps its switch from the\n"
    "                        settings. A warning says when a given row is not heard\n"
    "Variations:\n"
    "      --variations N    write N new sounds, each beside its picture and settings file\n"
    "                        (<name>-001.bmp, .set, …; the name is the picture's, else the\n"
    "                        category's); the same seed and start give the same bytes\n"
    "      --seed S          the seed, a whole number; needed with --variations\n"
    "      --mutate          each a small change of the picture and settings given\n"
    "      --randomise CAT   each a new sound of a category: bell, pluck, blip, laser,\n"
    "                        swell, hit, chord, beats\n"
    "      --lock LIST       parts kept as they are: rows, row1 … row10, envelope,\n"
    "                        duration, format\n"
    "      --force           replace the files of an earlier run (<name>-001 and on, or\n"
    "                        the analysis's files beside its sound); without it they are\n"
    "                        refused, and nothing is written\n"
    "Analysis:\n"
    "      --analyse SOUND   fit a sound file of any kind libsndfile reads (WAV, FLAC, Ogg,\n"
    "                        Opus, MP3, AIFF, ...) with the synthesis: write the settings\n"
    "                        file and the picture that make it again (SOUND's name with .set\n"
    "                        and .bmp, never over files already there, unless named by\n"
    "                        --write-settings and --write-picture) and print how near they\n"
    "                        come: \"exact\", or the signal-to-noise ratio, and what of the\n"
    "                        sound the settings cannot carry. Stereo is fitted on its mid\n"
    "                        channel; --harmonics N uses at most N rows (default 10)\n"
    "      --write-picture FILE.bmp\n"
    "                        with --analyse: where the picture goes\n"
    "Encoding:\n"
    "      --quality Q       0 (smallest) to 10 (best): Ogg Vorbis, Ogg Opus and MP3\n"
    "      --compression N   0 (fastest) to 8 (smallest): FLAC\n"
    "      --title TEXT, --artist TEXT, --comment TEXT\n"
    "                        tags, in every format but WAV (which stays the bytes of Start);\n"
    "                        the software tag \"Ondulo <version>\" is always written\n"
    "Other:\n"
    "      --json            report each picture as one JSON object (see the manual page)\n"
    "      --list-formats    list the formats, lossless or lossy, and their rates\n"
    "  -q, --quiet           no progress, notes or warnings\n"
    "  -h, --help            show this text\n"
    "  -V, --version         show the version\n"
    "  --                    the arguments after it are pictures\n"
    "\n"
    "The sound lasts the whole seconds of --duration, and has as many frames as the rate gives\n"
    "in that time, rounded down to a multiple of 441 (one step of the envelope per 441th of\n"
    "the sound). Prints one line per written file: its path and the number of frames. When\n"
    "harmonics add up beyond the sample range, their sum wraps around (as Start writes it)\n"
    "and sounds harsh: a warning on standard error gives how many samples did and their peak.\n"
    "Exit status: 0 success, 1 a picture, the settings or an output failed, 2 usage error.\n"
    "Stopped by SIGINT, SIGTERM or SIGHUP, it leaves no partial file behind.\n"
    "\n"
    "Examples:\n"
    "  ondulo-render -f flac -d sounds *.bmp\n"
    "  ondulo-render -o - bell.bmp | aplay\n"
    "  ondulo-render --rate 22050 --harmonic 1=330,40,0 --write-settings bell.set\n"
    "  ondulo-render --variations 20 --seed 7 --randomise bell -d bells\n"
    "  ondulo-render --analyse door.flac --harmonics 6\n"
    "  for f in 220 330 440 660; do\n"
    "      ondulo-render --harmonic 1=$f,40,0 -o bell-$f.ogg bell.bmp\n"
    "  done\n";

constexpr const char* kDefaultSettings = "default.set";

// Whether a progress line is open on the terminal, for a signal that ends the program.
volatile std::sig_atomic_t progressLineOpen = 0;

// The renderer's words for settings from which no sound can be made.
std::string refusalText(const PlanRefusal& refusal) {
    const std::string value = std::to_string(refusal.value);
    switch (refusal.reason) {
    case PlanRefusal::Reason::Bits:
        return value + " bits per sample are not supported: a sound has 8 or 16 bits";
    case PlanRefusal::Reason::Channels:
        return value + " channels are not supported: a sound is mono (1) or stereo (2)";
    case PlanRefusal::Reason::RateNotPositive:
        return "a sample rate of " + value + " Hz is not possible: it must be above 0";
    case PlanRefusal::Reason::NegativeDuration:
        return "a duration of " + value + " s is not possible: it cannot be negative";
    case PlanRefusal::Reason::RateTooHigh:
        return "a sample rate of " + value + " Hz is too high for a WAV file";
    case PlanRefusal::Reason::TooLarge:
        return "the sound is too large for a WAV file: " + value +
               " bytes of sample data, and a WAV file holds at most " +
               std::to_string(kMaxDataSize) + "; shorten the duration or lower the sample rate";
    }
    return {};
}

std::string outputFor(const RenderOptions& args, const std::string& picture) {
    if (args.output)
        return *args.output;
    const std::string named = change_extension(picture, std::string(args.outputFormat().extension));
    if (!args.outputDir)
        return named;
    return (std::filesystem::path(*args.outputDir) / file_name_part(named)).string();
}

// Two pictures written to one file would leave only the last one's sound.
void refuseClashingOutputs(const RenderOptions& args) {
    std::map<std::filesystem::path, std::string> writers;
    for (const std::string& picture : args.pictures) {
        std::error_code ec;
        const std::string output = outputFor(args, picture);
        const auto [at, added] = writers.emplace(
            std::filesystem::weakly_canonical(std::filesystem::absolute(output), ec), picture);
        if (!added)
            throw UsageError{"the pictures " + at->second + " and " + picture +
                             " would both be written to " + output +
                             "; render them in separate calls or with --output"};
    }
}

// A row given on the command line that the settings leave silent is told of, with the way to
// hear it: the window has the same rule, where the greyed edits show it.
void warnOfSilentRows(const RenderOptions& args, const SampleSettings& settings,
                      std::ostream& err) {
    std::set<int> told;
    for (const int row : args.harmonicRows) {
        if (row_in_use(settings, row - 1) || !told.insert(row).second)
            continue;
        err << "ondulo-render: warning: --harmonic " << row << ": ";
        if (row > settings.HarmonicCount)
            err << "row " << row << " is not in use, as only " << settings.HarmonicCount
                << " rows are; give --harmonics " << row << " (or more) to hear it\n";
        else
            err << "row " << row << " is switched off; end its values with ,on to hear it\n";
    }
}

bool isPicture(const std::string& path) {
    std::string extension = extension_of(path);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".bmp";
}

bool standardOutputIsPipe() {
    return ::lseek(STDOUT_FILENO, 0, SEEK_CUR) < 0 && errno == ESPIPE;
}

/// The settings before the options: the named file's, or default.set's here, or the first
/// start's; nothing when they come from no file. Throws InputError.
std::optional<SampleSettings> settingsFile(const RenderOptions& args, std::ostream& err) {
    std::error_code ec;
    if (args.settings || std::filesystem::exists(kDefaultSettings, ec))
        return read_settings_file(args.settings.value_or(kDefaultSettings));
    if (!args.quiet)
        err << "ondulo-render: no " << kDefaultSettings
            << " here: using the first-start settings\n";
    return std::nullopt;
}

SampleSettings withOverrides(SampleSettings settings, const RenderOptions& args) {
    for (const SettingsOverride& change : args.overrides)
        change(settings);
    return settings;
}

// A name as the user typed it, for messages.
// What `format` cannot take of the sound `plan` describes; empty when it takes it.
std::string formatRefusal(const SoundFormat& format, const SoundPlan& plan) {
    if (!format.takesRate(plan.sampleRate))
        return format.rateRefusal(plan.sampleRate) + "; give --rate with one of them";
    return format.framesRefusal(plan.frames);
}

/// A sound to write: its picture and settings, and the settings file written beside it.
struct Job {
    std::string picture;
    SampleSettings settings;
    std::optional<std::string> settingsFile;
};

std::string shownOutput(const std::string& output) {
    return output == kStandardOutput ? "standard output" : output;
}

int usageError(const std::string& text, std::ostream& err) {
    err << "ondulo-render: " << text << "\nTry 'ondulo-render --help' for more information.\n";
    return 2;
}

} // namespace

void end_progress_line_on_signal() noexcept {
    if (progressLineOpen != 0) {
        const char newline = '\n';
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, &newline, 1);
    }
}

int run_render(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool showProgress) {
    RenderOptions args;
    try {
        args = parse_render_options(argc, argv);
        if (args.help) {
            out << kUsage;
            return 0;
        }
        if (args.version) {
            out << "ondulo-render " << ONDULO_VERSION << "\n";
            return 0;
        }
        if (args.listFormats) {
            out << format_table();
            return 0;
        }
        refuseClashingOutputs(args);
    } catch (const UsageError& e) {
        return usageError(e.text, err);
    }
    if (args.analyse)
        return run_analyse(args, out, err, showProgress);
    const SoundFormat format = args.outputFormat();
    if (args.toStandardOutput() && !format.pipes && !args.pictures.empty() &&
        standardOutputIsPipe())
        return usageError(std::string(format.name) +
                              " cannot be written to a pipe: it goes back to its start when "
                              "finished; give a file, or --format wav, ogg, opus or mp3",
                          err);
    // With the sound on standard output, everything else goes to standard error.
    std::ostream& report = args.toStandardOutput() ? err : out;
    showProgress = showProgress && !args.quiet;

    SampleSettings settings;
    std::optional<SoundPlan> plan;
    const std::string settingsName = args.settings.value_or(kDefaultSettings);
    std::string settingsError;
    try {
        const std::optional<SampleSettings> fromFile = settingsFile(args, err);
        settings = withOverrides(fromFile.value_or(first_start_settings()), args);
        PlanRefusal refusal{};
        plan = plan_sound(settings, &refusal);
        PlanRefusal fileRefusal{};
        // A value the file holds and no option replaced: the file is named, as it is at fault.
        if (!plan && fromFile && !plan_sound(*fromFile, &fileRefusal) &&
            fileRefusal.reason == refusal.reason)
            settingsError = settingsName + ": " + refusalText(refusal);
        else if (!plan)
            settingsError = refusalText(refusal);
        else if (!args.pictures.empty() && !args.variations)
            settingsError = formatRefusal(format, *plan);
    } catch (const std::exception& error) {
        settingsError = settingsName + ": " + error.what();
    }
    if (!settingsError.empty()) {
        err << "ondulo-render: " << settingsError << "\n";
        if (args.json)
            for (const std::string& picture : args.pictures)
                report << json_line({picture, outputFor(args, picture),
                                     std::string(format.extension), 0, 0, 0, 0, 0, 0, settingsError,
                                     std::nullopt});
        return 1;
    }
    if (args.writeSettings) {
        try {
            SaveSampleSettings(settings, *args.writeSettings);
        } catch (const std::exception& error) {
            err << "ondulo-render: " << *args.writeSettings << ": " << with_full_stop(error.what())
                << "\n";
            return 1;
        }
    }
    if (!args.quiet)
        warnOfSilentRows(args, settings, err);
    if (!args.quiet && format.major == 0 &&
        !(args.encode.title + args.encode.artist + args.encode.comment).empty())
        err << "ondulo-render: warning: WAV is written as Start writes it, without tags: "
               "--title, --artist and --comment are not written\n";
    if (args.outputDir && !args.pictures.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(*args.outputDir, ec);
        if (ec) {
            err << "ondulo-render: " << *args.outputDir
                << ": cannot create the folder: " << ec.message() << "\n";
            return 1;
        }
    }

    std::vector<Job> jobs;
    if (args.variations) {
        try {
            const auto start =
                args.pictures.empty() ? std::nullopt : std::optional(args.pictures.front());
            for (Variation& v : write_variations(*args.variations, settings, start, args.outputDir,
                                                 "." + std::string(format.extension)))
                jobs.push_back({v.picture, v.settings, v.settingsFile});
        } catch (const std::exception& error) {
            err << "ondulo-render: " << with_full_stop(error.what()) << "\n";
            return 1;
        }
    } else {
        for (const std::string& picture : args.pictures)
            jobs.push_back({picture, settings, std::nullopt});
    }

    bool failed = false;
    const std::size_t count = jobs.size();
    for (std::size_t index = 0; index < count; ++index) {
        const std::string& picture = jobs[index].picture;
        const SampleSettings& sound = jobs[index].settings;
        const std::optional<SoundPlan> soundPlan = plan_sound(sound);
        RenderResult result;
        result.picture = picture;
        result.settingsFile = jobs[index].settingsFile;
        result.output = outputFor(args, picture);
        result.format = std::string(format.extension);
        result.sampleRate = sound.SampleRate;
        result.channels = sound.Channels;
        result.bits = sound.BitsPerSample;
        const auto finish = [&](const std::optional<std::string>& error) {
            result.error = error;
            failed = failed || error.has_value();
            if (args.json)
                report << json_line(result) << std::flush;
            else if (!error)
                report << result.output << " " << result.frames << "\n" << std::flush;
        };
        const std::string refusal =
            soundPlan ? formatRefusal(format, *soundPlan) : "the settings make no sound";
        if (!refusal.empty()) {
            err << "ondulo-render: " << picture << ": " << refusal << "\n";
            finish(refusal);
            continue;
        }
        if (!isPicture(picture)) {
            err << "ondulo-render: " << picture
                << ": not a BMP picture: its name must end in .bmp\n";
            finish("not a BMP picture: its name must end in .bmp");
            continue;
        }
        EnvelopeNodes nodes;
        try {
            const Canvas canvas(read_picture_file(picture));
            nodes = extract_envelope(canvas.blackMask(), sound.BitsPerSample);
        } catch (const std::exception& error) {
            err << "ondulo-render: " << picture << ": " << error.what() << "\n";
            finish(error.what());
            continue;
        }
        const std::string counter =
            count > 1 ? "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " : "";
        try {
            NodeProgress progress;
            if (showProgress)
                progress = [&err, &picture, &counter](int node) {
                    if (node % 8 == 0) {
                        progressLineOpen = 1;
                        err << "\r" << counter << picture << " " << (node * 100 / kPictureColumns)
                            << "%" << std::flush;
                    }
                };
            SampleStats stats;
            result.frames =
                write_sound_file(result.output, format, Synthesizer(sound, *soundPlan, nodes),
                                 args.encode, progress, &stats);
            if (showProgress)
                err << "\r" << counter << picture << " 100%\n";
            progressLineOpen = 0;
            result.wrapped = stats.wrapped;
            result.peakPercent =
                static_cast<int>(stats.peak * 100 / full_scale(sound.BitsPerSample));
            if (stats.wrapped > 0 && !args.quiet)
                err << "ondulo-render: warning: " << result.output << ": " << stats.wrapped
                    << " of " << stats.samples << " samples wrapped around the sample range (peak "
                    << result.peakPercent << " % of full scale) and sound distorted\n";
            finish(std::nullopt);
        } catch (const std::exception& error) {
            if (progressLineOpen != 0)
                err << "\n";
            progressLineOpen = 0;
            // The trouble lies with the file being written, not with the picture.
            err << "ondulo-render: " << shownOutput(result.output) << " (from " << picture
                << "): " << with_full_stop(error.what()) << "\n";
            finish(with_full_stop(error.what()));
        }
    }
    return failed ? 1 : 0;
}

} // namespace ondulo

/*
 * Runs the command line: options are parsed, the common settings read and checked, a list of jobs
 * built, and each job taken from picture to envelope to synthesised sound to file. Jobs come from
 * the pictures named or from freshly written variations, and one loop serves both. A job that
 * fails is reported and the loop goes on, while trouble with the common settings or folders ends
 * the run before any sound is made. Instruments and pack lists need all their sounds, so they are
 * written after the loop. A flag shared with the signal handler tells whether a progress line is
 * open.
 */
#include "render/render_command.h"

#include "export/instrument_file.h"
#include "export/loop_chunks.h"
#include "export/loudness.h"
#include "export/metered_stream.h"
#include "export/sample_buffer.h"
#include "fileio/copy_file.h"
#include "fileio/file_error.h"
#include "fileio/path_parts.h"
#include "fileio/safe_file_writer.h"
#include "picture/canvas.h"
#include "render/analyse_command.h"
#include "render/input_files.h"
#include "render/render_options.h"
#include "render/render_report.h"
#include "render/sound_file_writer.h"
#include "render/sound_format.h"
#include "render/sound_pack.h"
#include "render/variations.h"
#include "settings/settings_file.h"
#include "synth/sound_plan.h"
#include "synth/synthesizer.h"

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

// Adjacent literals join into one string, so each line carries its own newline. The exit statuses
// promised near its end are the values that run_render returns, and the two have to be kept in
// step.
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
    "      --settings-beside each picture's own settings, the .set of its name beside it,\n"
    "                        where it has one (a folder of the library, say)\n"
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
    "Delivery:\n"
    "      --instrument OUT.sf2|OUT.sfz\n"
    "                        write the sounds as a sampler instrument instead of sound\n"
    "                        files: SoundFont 2, a preset per sound; or SFZ, an .sfz file and\n"
    "                        a 16-bit WAV per sound (named after its picture when several)\n"
    "      --key-ranges      with an SFZ of several sounds: OUT plays each on its own range\n"
    "                        of keys, its own pitch at the range's middle key\n"
    "      --loop            the whole sound loops while a key is held: a smpl chunk in a\n"
    "                        WAV file (the samples stay Start's), a loop in an instrument\n"
    "      --root-key N      the note, 0 to 127, at which a sound plays its own pitch\n"
    "                        (default 60)\n"
    "      --loudness LUFS   scale each sound to this integrated loudness (EBU R128)\n"
    "      --peak DBFS       scale each sound to this sample peak; with --loudness, a peak\n"
    "                        not to pass\n"
    "      --true-peak       --peak counts the true peak, between the samples too (dBTP)\n"
    "                        A level that would clip is refused: nothing is written\n"
    "      --pack DIR        write the sounds into DIR, a folder per category (or source\n"
    "                        folder), as CATEGORY_NAME_NN with their settings and picture,\n"
    "                        and DIR/pack.json listing them with loudness, peaks, duration,\n"
    "                        loop and root key\n"
    "Encoding:\n"
    "      --quality Q       0 (smallest) to 10 (best): Ogg Vorbis, Ogg Opus and MP3\n"
    "      --compression N   0 (fastest) to 8 (smallest): FLAC\n"
    "      --title TEXT, --artist TEXT, --comment TEXT\n"
    "                        tags, in every format but WAV (which stays the bytes of Start);\n"
    "                        the software tag \"Ondulo <version>\" is always written\n"
    "Other:\n"
    "      --json            report each picture as one JSON object, its loudness and peaks\n"
    "                        measured (see the manual page)\n"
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
    "  ondulo-render --instrument bells.sf2 --loop bell*.bmp\n"
    "  ondulo-render --loudness -16 --peak -1 --true-peak --json bell.bmp\n"
    "  ondulo-render --variations 12 --seed 3 --randomise hit --pack kit\n"
    "  for f in 220 330 440 660; do\n"
    "      ondulo-render --harmonic 1=$f,40,0 -o bell-$f.ogg bell.bmp\n"
    "  done\n";

// A bare name, so it is looked for in the current folder and not beside the pictures.
constexpr const char* kDefaultSettings = "default.set";

// Whether a progress line is open on the terminal, for a signal that ends the program.
volatile std::sig_atomic_t progressLineOpen = 0;

// The renderer's words for settings from which no sound can be made.
std::string refusalText(const PlanRefusal& refusal) {
    // The value is the figure that was refused, in the unit of its reason: bits, channels, Hz,
    // seconds or bytes.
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
    // Keyed by the resolved path, so that ./a.wav and a.wav, or two ways through a symbolic link,
    // count as one file. The outputs need not exist yet, which is why the weak form of canonical
    // is used.
    std::map<std::filesystem::path, std::string> writers;
    for (const std::string& picture : args.pictures) {
        std::error_code ec;
        const std::string output = outputFor(args, picture);
        // emplace leaves an existing entry alone, so on a clash the iterator points to the earlier
        // picture and both names can be told. With -d out, a/bell.bmp and b/bell.bmp clash at
        // out/bell.wav.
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
        // Rows are counted from 1 on the command line and from 0 in the settings. A row goes into
        // the set only when it is silent, so one given several times is warned of once.
        if (row_in_use(settings, row - 1) || !told.insert(row).second)
            continue;
        err << "ondulo-render: warning: --harmonic " << row << ": ";
        // With --harmonic 3 and a count of 2, the advice is to give --harmonics 3. A row within
        // the count can only be silent through its switch, which is the other message.
        if (row > settings.HarmonicCount)
            err << "row " << row << " is not in use, as only " << settings.HarmonicCount
                << " rows are; give --harmonics " << row << " (or more) to hear it\n";
        else
            err << "row " << row << " is switched off; end its values with ,on to hear it\n";
    }
}

bool isPicture(const std::string& path) {
    std::string extension = extension_of(path);
    // Through unsigned char, because tolower is undefined for negative values other than EOF,
    // which plain char can give for bytes beyond ASCII. The extension comes with its dot.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".bmp";
}

// Seeking by 0 moves nothing, but fails with ESPIPE on a pipe. Output redirected to a regular file
// can seek and passes.
bool standardOutputIsPipe() {
    return ::lseek(STDOUT_FILENO, 0, SEEK_CUR) < 0 && errno == ESPIPE;
}

/// The settings before the options: the named file's, or default.set's here, or the first
/// start's; nothing when they come from no file. Throws InputError.
std::optional<SampleSettings> settingsFile(const RenderOptions& args, std::ostream& err) {
    std::error_code ec;
    // A file named by --settings is read without asking whether it exists, so a missing one is an
    // error and does not fall back to the first-start settings. A missing default.set does fall
    // back.
    if (args.settings || std::filesystem::exists(kDefaultSettings, ec))
        return read_settings_file(args.settings.value_or(kDefaultSettings));
    if (!args.quiet)
        err << "ondulo-render: no " << kDefaultSettings
            << " here: using the first-start settings\n";
    return std::nullopt;
}

// Works on its own copy, so the caller's settings stay as read. The changes run in the order of
// the list, and of two that set the same field the later one stands.
SampleSettings withOverrides(SampleSettings settings, const RenderOptions& args) {
    for (const SettingsOverride& change : args.overrides)
        change(settings);
    return settings;
}

// A name as the user typed it, for messages.
// What `format` cannot take of the sound `plan` describes; empty when it takes it.
std::string formatRefusal(const SoundFormat& format, const SoundPlan& plan) {
    // The rate is asked about first, as a different rate changes the number of frames too.
    if (!format.takesRate(plan.sampleRate))
        return format.rateRefusal(plan.sampleRate) + "; give --rate with one of them";
    return format.framesRefusal(plan.frames);
}

/// A sound to write: its picture and settings, the settings file written beside it, and its
/// place in a pack.
struct Job {
    // For a variation this is the picture just written for it, otherwise the one named on the
    // command line.
    std::string picture;
    SampleSettings settings;
    // Set for variations only. The job loop takes it as the sign that picture and settings are
    // already in their place in a pack.
    std::optional<std::string> settingsFile;
    // Set only with --pack; it then decides the output's path in place of --output-dir.
    std::optional<PackPlace> place;
    std::string settingsRefusal; ///< why the settings beside the picture could not be read
};

// --settings-beside: the picture's own settings file, with the options over it, where it has one.
void useSettingsBeside(Job& job, const RenderOptions& args) {
    // The options are laid over the neighbour's settings just as over the common ones, so --rate
    // 22050 holds for each picture whichever file its settings come from.
    const std::string beside = change_extension(job.picture, "set");
    std::error_code ec;
    if (!std::filesystem::exists(beside, ec))
        return;
    try {
        job.settings = withOverrides(read_settings_file(beside), args);
    } catch (const std::exception& error) {
        // Kept in the job instead of thrown, so that one unreadable settings file costs its own
        // picture and not the others.
        job.settingsRefusal = beside + ": " + error.what();
    }
}

std::string packList(const std::string& dir) {
    return (std::filesystem::path(dir) / kPackList).string();
}

// A picture of a pack goes with its settings, beside its sound, under the sound's name.
void packPictureAndSettings(const Job& job) {
    // Needs job.place to be set. The folder is made first, since the copy and the settings file
    // both go into it.
    std::filesystem::create_directories(std::filesystem::path(job.place->base).parent_path());
    copy_file_safely(job.picture, job.place->base + ".bmp");
    SaveSampleSettings(job.settings, job.place->base + ".set");
}

// An instrument's sounds that cannot all go in: too many for the keys, or two SFZ files of one
// name. Empty when they can.
std::string instrumentRefusal(const RenderOptions& args, const std::vector<Job>& jobs) {
    // A SoundFont is one file, so neither the names nor the key ranges are checked for it.
    if (!args.instrument || instrument_format(*args.instrument) != InstrumentFormat::Sfz)
        return {};
    // MIDI has 128 notes, and a sound with a range of its own needs at least one key.
    if (args.keyRanges && jobs.size() > 128)
        return "--key-ranges: " + std::to_string(jobs.size()) +
               " sounds are more than the 128 keys; give at most 128";
    std::set<std::string> names;
    for (const Job& job : jobs)
        if (jobs.size() > 1 &&
            !names.insert(std::filesystem::path(job.picture).stem().string()).second)
            return "two pictures are named " + std::filesystem::path(job.picture).stem().string() +
                   ": each sound of an SFZ instrument is a file named after its picture";
    return {};
}

// The file of an instrument that holds sound `index`: the bank, or the sound's SFZ file.
std::string instrumentFileOf(const RenderOptions& args, const std::vector<Job>& jobs,
                             std::size_t index) {
    // One sound in an SFZ goes by the name the user gave; with several, each has its own .sfz
    // named after its picture.
    if (instrument_format(*args.instrument) == InstrumentFormat::SoundFont || jobs.size() == 1)
        return *args.instrument;
    return instrument_files(*args.instrument,
                            {std::filesystem::path(jobs[index].picture).stem().string()}, false)
        .front();
}

std::string shownOutput(const std::string& output) {
    return output == kStandardOutput ? "standard output" : output;
}

// Status 2 is kept for a wrong command line; failures of files and settings give 1.
int usageError(const std::string& text, std::ostream& err) {
    err << "ondulo-render: " << text << "\nTry 'ondulo-render --help' for more information.\n";
    return 2;
}

} // namespace

void end_progress_line_on_signal() noexcept {
    // Runs inside a signal handler, so it keeps to a sig_atomic_t flag and write(), which may be
    // called there; streams and allocation may not. The newline puts the shell's prompt on a line
    // of its own.
    if (progressLineOpen != 0) {
        const char newline = '\n';
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, &newline, 1);
    }
}

// Returns 0 when all went well, 1 when settings, a picture or an output failed, and 2 for a
// command line that makes no sense. out carries the report and err the messages and progress,
// except when the sound itself takes standard output.
int run_render(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool showProgress) {
    RenderOptions args;
    try {
        args = parse_render_options(argc, argv);
        // Help, version and the format list end the run here, before the settings are looked for,
        // so they work in any folder.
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
        // Inside the try block, so that a clash is a usage error with status 2, found before any
        // file is written.
        refuseClashingOutputs(args);
    } catch (const UsageError& e) {
        return usageError(e.text, err);
    }
    // The analysis makes its own settings, so it branches off before default.set or --settings is
    // read.
    if (args.analyse)
        return run_analyse(args, out, err, showProgress);
    const SoundFormat format = args.outputFormat();
    // Asked only when there are pictures to render: --write-settings alone sends no sound to
    // standard output.
    if (args.toStandardOutput() && !format.pipes && !args.pictures.empty() &&
        standardOutputIsPipe())
        return usageError(std::string(format.name) +
                              " cannot be written to a pipe: it goes back to its start when "
                              "finished; give a file, or --format wav, ogg, opus or mp3",
                          err);
    // With the sound on standard output, everything else goes to standard error.
    std::ostream& report = args.toStandardOutput() ? err : out;
    // Taken together once here, so the tests below need not ask for --quiet again.
    showProgress = showProgress && !args.quiet;

    SampleSettings settings;
    std::optional<SoundPlan> plan;
    const std::string settingsName = args.settings.value_or(kDefaultSettings);
    std::string settingsError;
    try {
        const std::optional<SampleSettings> fromFile = settingsFile(args, err);
        // The options apply over the first-start settings in the same way as over a file's.
        settings = withOverrides(fromFile.value_or(first_start_settings()), args);
        PlanRefusal refusal{};
        plan = plan_sound(settings, &refusal);
        // The file's own values are planned a second time without the options. If they fail for
        // the same reason, the message begins with the file's name. If the file alone would have
        // made a sound, an option brought the bad value in, and the message stands without a name.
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
    // These settings are common to the pictures, so the run stops here, and with --json each
    // picture gets an object carrying the same error. No sound has been made yet, hence the zeros
    // for the measurements.
    if (!settingsError.empty()) {
        err << "ondulo-render: " << settingsError << "\n";
        if (args.json)
            for (const std::string& picture : args.pictures)
                report << json_line({picture, outputFor(args, picture),
                                     std::string(format.extension), 0, 0, 0, 0, 0, 0, settingsError,
                                     std::nullopt, std::nullopt});
        return 1;
    }
    // Comes after the check above, so settings from which no sound can be planned are not written
    // out.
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
    // A major format of 0 is WAV, which takes no tags. Joining the three texts tests at once
    // whether any was given.
    if (!args.quiet && format.major == 0 &&
        !(args.encode.title + args.encode.artist + args.encode.comment).empty())
        err << "ondulo-render: warning: WAV is written as Start writes it, without tags: "
               "--title, --artist and --comment are not written\n";
    // Made once before the loop, missing parents included, so that a folder that cannot be created
    // stops the run before any synthesis.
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
    // The list file marks a folder as a pack. The test stands before the variations are written,
    // so a refused run adds nothing to the existing pack.
    if (args.pack && !args.force && std::filesystem::exists(packList(*args.pack))) {
        err << "ondulo-render: " << *args.pack << " holds a pack already (" << kPackList
            << "); give --force to replace it\n";
        return 1;
    }
    if (args.variations) {
        try {
            const auto start =
                args.pictures.empty() ? std::nullopt : std::optional(args.pictures.front());
            // A pack's variations: a folder of their category, else of the picture's folder.
            const VariationRequest& request = *args.variations;
            // The category asked for comes first, then the name of the folder the starting picture
            // lies in, and an empty text when there is neither.
            const std::string category = request.category
                                             ? std::string(category_key(*request.category))
                                         : start ? source_folder_name(*start)
                                                 : std::string();
            // With --randomise bell and no picture, both the category and the name are "bell";
            // with a picture the name is the picture's, without folder and extension.
            const std::string name =
                start ? std::filesystem::path(*start).stem().string() : category;
            // The total goes along with the number, and both the naming of the files and the jobs
            // below ask this one lambda, so a variation's picture, settings and sound agree on
            // their place.
            const auto placeOf = [&](int k) {
                return pack_place(*args.pack, category, name, k, request.count);
            };
            VariationNaming naming;
            // Holds placeOf by reference, which is good for this block only. Left empty without
            // --pack.
            if (args.pack)
                naming = [&placeOf](int k) { return placeOf(k).base; };
            // Raised before use, so the places count from 1 in the order in which the variations
            // come back.
            int k = 0;
            for (Variation& v : write_variations(request, settings, start, args.outputDir,
                                                 "." + std::string(format.extension), naming))
                jobs.push_back({v.picture,
                                v.settings,
                                v.settingsFile,
                                args.pack ? std::optional(placeOf(++k)) : std::nullopt,
                                {}});
        } catch (const std::exception& error) {
            err << "ondulo-render: " << with_full_stop(error.what()) << "\n";
            return 1;
        }
    } else {
        // One place per picture in the same order, as the loop below pairs them by index. Without
        // --pack it stays empty and is not indexed.
        const std::vector<PackPlace> places =
            args.pack ? pack_places(*args.pack, args.pictures) : std::vector<PackPlace>{};
        for (std::size_t i = 0; i < args.pictures.size(); ++i) {
            jobs.push_back({args.pictures[i],
                            settings,
                            std::nullopt,
                            args.pack ? std::optional(places[i]) : std::nullopt,
                            {}});
            // Acts on the job just added, replacing the common settings there when the picture has
            // a settings file of its own.
            if (args.settingsBeside)
                useSettingsBeside(jobs.back(), args);
        }
    }
    // Needs the finished list of jobs, since variations bring pictures that the command line did
    // not name.
    if (const std::string refusal = instrumentRefusal(args, jobs); !refusal.empty())
        return usageError(refusal, err);

    bool failed = false;
    std::vector<InstrumentSound> instrumentSounds;
    std::vector<RenderResult> instrumentResults;
    std::vector<PackedSound> packed;
    const std::size_t count = jobs.size();
    // With --json a failed picture gets its object as well; in plain text it gets no line here, as
    // its message went to the error stream. The flush lets a reader at the other end of a pipe see
    // each result as it comes.
    const auto report_result = [&](const RenderResult& result) {
        if (args.json)
            report << json_line(result) << std::flush;
        else if (!result.error)
            report << result.output << " " << result.frames << "\n" << std::flush;
    };
    for (std::size_t index = 0; index < count; ++index) {
        const Job& job = jobs[index];
        const std::string& picture = job.picture;
        const SampleSettings& sound = job.settings;
        // Planned anew for each job, because variations and --settings-beside give settings other
        // than those checked above.
        const std::optional<SoundPlan> soundPlan = plan_sound(sound);
        RenderResult result;
        result.picture = picture;
        result.settingsFile = job.settingsFile;
        result.output = job.place ? job.place->base + "." + std::string(format.extension)
                                  : outputFor(args, picture);
        // Stands in for the moment, for messages about this sound. Once the sound is ready it
        // becomes the file that will hold it.
        if (args.instrument)
            result.output = *args.instrument;
        // extension_of keeps the dot and the report does not want it: ".sf2" becomes "sf2".
        result.format = args.instrument ? extension_of(*args.instrument).substr(1)
                                        : std::string(format.extension);
        result.sampleRate = sound.SampleRate;
        result.channels = sound.Channels;
        result.bits = sound.BitsPerSample;
        // Closes a picture's result, good or bad. failed is only ever raised, so a later success
        // does not hide an earlier failure from the exit status.
        const auto finish = [&](const std::optional<std::string>& error) {
            result.error = error;
            failed = failed || error.has_value();
            report_result(result);
        };
        // Trouble with the picture's own settings file comes first, as the plan was then made from
        // the common settings and says nothing about that file. An instrument skips the format's
        // limits, since no file of that format is written.
        const std::string refusal =
            !job.settingsRefusal.empty() ? job.settingsRefusal
            : soundPlan ? (args.instrument ? std::string() : formatRefusal(format, *soundPlan))
                        : "the settings make no sound";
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
            // The picture's black pixels become the envelope's nodes, scaled by the bit depth of
            // this job, so the settings must be final by now.
            const Canvas canvas(read_picture_file(picture));
            nodes = extract_envelope(canvas.blackMask(), sound.BitsPerSample);
        } catch (const std::exception& error) {
            err << "ondulo-render: " << picture << ": " << error.what() << "\n";
            finish(error.what());
            continue;
        }
        // Reads "[2/5] " for the second of five jobs and is empty for a single one.
        const std::string counter =
            count > 1 ? "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] " : "";
        // Called before an error message, so that it does not run on after the percentage. The
        // flag keeps it from adding a blank line when no progress was shown.
        const auto endProgressLine = [&] {
            if (progressLineOpen != 0)
                err << "\n";
            progressLineOpen = 0;
        };
        try {
            NodeProgress progress;
            if (showProgress)
                progress = [&err, &picture, &counter](int node) {
                    // Redrawn at nodes 0, 8, 16 and so on, to keep terminal output small beside
                    // the synthesis.
                    if (node % 8 == 0) {
                        // Raised before the text goes out, so a signal that arrives between the
                        // two still ends the line.
                        progressLineOpen = 1;
                        err << "\r" << counter << picture << " " << (node * 100 / kPictureColumns)
                            << "%" << std::flush;
                    }
                };
            const Synthesizer synthesizer(sound, *soundPlan, nodes);
            SampleStats stats;
            // A loudness to reach, or an instrument, needs the whole sound before it writes.
            std::optional<SampleBuffer> held;
            if (args.loudness.any() || args.instrument) {
                held = SampleBuffer::capture(synthesizer, progress);
                // Taken before scaling, so the wrapped samples and the peak reported below are
                // those of the synthesis and not of the levelled sound.
                stats = held->stats();
                ScaledSound scaled = scale_to(std::move(*held), args.loudness);
                // No sound means that the level asked for was refused. The loop moves on before
                // any file for this sound is opened, and the other jobs still run.
                if (!scaled.sound) {
                    endProgressLine();
                    err << "ondulo-render: " << picture << ": " << scaled.refusal << "\n";
                    finish(scaled.refusal);
                    continue;
                }
                // held was moved from above and is filled again here; nothing may read it in
                // between.
                held = std::move(scaled.sound);
            }
            // The cast gives both branches one common type, so the reference binds to the object
            // itself, whether held or still to be synthesised, without a copy.
            const SampleStream& source =
                held ? static_cast<const SampleStream&>(*held) : synthesizer;
            if (args.instrument) {
                // Frames and loudness are read first, because the sound is moved into the
                // instrument's list just after.
                result.frames = held->frames();
                result.loudness = measure_loudness(*held);
                instrumentSounds.push_back({std::filesystem::path(picture).stem().string(),
                                            std::move(*held), args.rootKey, args.loop});
            } else {
                // Metering costs time, so the stream is wrapped only when the loudness will be
                // reported or listed.
                std::optional<MeteredStream> metered;
                if (args.json || args.pack)
                    metered.emplace(source);
                // Empty without --loop, and then nothing is added to the file.
                const std::string trailer =
                    args.loop ? loop_chunks(soundPlan->sampleRate, soundPlan->frames, args.rootKey)
                              : std::string();
                // A variation was written straight to its place in the pack, so only pictures
                // named by the user are copied, along with the settings they are rendered with.
                if (job.place && !job.settingsFile)
                    packPictureAndSettings(job);
                // A held sound has already shown its progress and given its statistics while it
                // was captured. Passing both again would run the percentage twice and replace the
                // figures of the synthesis.
                result.frames = write_sound_file(
                    result.output, format,
                    metered ? static_cast<const SampleStream&>(*metered) : source, args.encode,
                    held ? NodeProgress{} : progress, held ? nullptr : &stats, trailer);
                // Asked for after the writing, which is what draws the samples through the meter.
                if (metered)
                    result.loudness = metered->loudness();
                // Reached only when the file was written without an exception, so the pack's list
                // names no sound that failed.
                if (job.place)
                    packed.push_back(
                        {*job.place, std::string(format.extension), soundPlan->sampleRate,
                         soundPlan->channels, soundPlan->bitsPerSample, result.frames,
                         result.loudness.value_or(Loudness{}), args.loop, args.rootKey});
            }
            if (showProgress)
                err << "\r" << counter << picture << " 100%\n";
            // The 100% line ended with its own newline, so from here a signal or an error has no
            // open line to close.
            progressLineOpen = 0;
            result.wrapped = stats.wrapped;
            // Goes beyond 100 when rows add up past the range: a peak of one and a half times full
            // scale gives 150.
            result.peakPercent =
                static_cast<int>(stats.peak * 100 / full_scale(sound.BitsPerSample));
            if (stats.wrapped > 0 && !args.quiet)
                err << "ondulo-render: warning: " << result.output << ": " << stats.wrapped
                    << " of " << stats.samples << " samples wrapped around the sample range (peak "
                    << result.peakPercent << " % of full scale) and sound distorted\n";
            if (args.instrument) {
                result.output = instrumentFileOf(args, jobs, instrumentSounds.size() - 1);
                // Not reported yet, because whether this sound arrives depends on the instrument
                // file, which is written after the loop.
                instrumentResults.push_back(result);
            } else {
                finish(std::nullopt);
            }
        } catch (const std::exception& error) {
            endProgressLine();
            // The trouble lies with the file being written, not with the picture.
            err << "ondulo-render: " << shownOutput(result.output) << " (from " << picture
                << "): " << with_full_stop(error.what()) << "\n";
            finish(with_full_stop(error.what()));
        }
    }
    // Sounds that failed in the loop are not in the list, so the instrument is made from the rest,
    // and from none at all it is not written.
    if (args.instrument && !instrumentSounds.empty()) {
        std::optional<std::string> error;
        try {
            write_instrument(*args.instrument, instrumentSounds, args.keyRanges);
        } catch (const std::exception& e) {
            error = with_full_stop(e.what());
            err << "ondulo-render: " << *args.instrument << ": " << *error << "\n";
        }
        // The sounds share one outcome: if the instrument could not be written, each of them is
        // reported with that error.
        for (RenderResult& result : instrumentResults) {
            result.error = error;
            failed = failed || error.has_value();
            report_result(result);
        }
        // The lines above give one file per sound; this one adds the file that plays them
        // together, and a single sound has no such extra file.
        if (!error && args.keyRanges && instrumentSounds.size() > 1 && !args.json)
            report << *args.instrument << " " << instrumentSounds.size() << " sounds\n";
    }
    // Written last, so that a list in the folder speaks of sounds already there. A failure here
    // turns the exit status to 1 but leaves the sounds in place.
    if (args.pack && !packed.empty()) {
        try {
            const std::string list = pack_json(*args.pack, packed);
            write_file_safely(packList(*args.pack), list.data(), list.size());
        } catch (const std::exception& e) {
            err << "ondulo-render: " << packList(*args.pack) << ": " << with_full_stop(e.what())
                << "\n";
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

} // namespace ondulo

#include "render/render_command.h"

#include "fileio/file_error.h"
#include "fileio/path_parts.h"
#include "picture/bitmap_file.h"
#include "picture/canvas.h"
#include "qt_path/local_path.h"
#include "render/sound_file_writer.h"
#include "render/sound_format.h"
#include "settings/settings_file.h"
#include "settings/text2int.h"
#include "synth/sound_plan.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ondulo {

namespace {

constexpr const char* kUsage =
    "Usage: ondulo-render [OPTION...] PICTURE.bmp...\n"
    "\n"
    "Synthesises the sound of each envelope picture, as the Start button does, without a "
    "window.\n"
    "\n"
    "Files:\n"
    "  --settings FILE     sample settings to use (default: default.set in the current "
    "folder;\n"
    "                      it is never created)\n"
    "  --output FILE       the file to write, for one picture only; its extension chooses the\n"
    "                      format\n"
    "  --output-dir DIR    write each sound into DIR instead of beside its picture; DIR is\n"
    "                      created when missing, with its parents\n"
    "  --format EXT        the format of sounds named after their picture: wav (the default;\n"
    "                      the bytes of Start), flac, aiff, aif (lossless), ogg (Vorbis),\n"
    "                      opus (8000, 12000, 16000, 24000 or 48000 Hz), mp3\n"
    "Settings over the file's, read by the window's number rule:\n"
    "  --rate HZ           sample rate\n"
    "  --duration S        duration in seconds\n"
    "  --channels 1|2      mono or stereo\n"
    "  --bits 8|16         bits per sample\n"
    "  --harmonics N       number of harmonic rows in use\n"
    "  --harmonic K=FREQ,AMP,PHASE[,on|off]\n"
    "                      row K (1 to 10): frequency in Hz, amplitude in per cent of full\n"
    "                      scale, start phase in degrees, switched on or off; repeatable.\n"
    "                      A row sounds only when K is at most the number of rows in use\n"
    "                      (--harmonics) and it is on; without on|off a row keeps its\n"
    "                      switch from the settings. A warning says when a given row is\n"
    "                      not heard\n"
    "Other:\n"
    "  --quiet             no progress and no warnings\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "Prints one line per written file: its path and the number of frames. When harmonics add\n"
    "up beyond the sample range, their sum wraps around (as Start writes it) and sounds\n"
    "harsh: a warning on standard error gives how many samples did and their peak.\n"
    "Exit status: 0 success, 1 a picture or the settings failed, 2 usage error. Stopped by\n"
    "SIGINT, SIGTERM or SIGHUP, it leaves no partial file behind.\n"
    "\n"
    "Examples:\n"
    "  ondulo-render --format flac --output-dir sounds *.bmp\n"
    "  for f in 220 330 440 660; do\n"
    "      ondulo-render --harmonic 1=$f,40,0 --output bell-$f.ogg bell.bmp\n"
    "  done\n";

/// A change of the settings named on the command line.
using Override = std::function<void(SampleSettings&)>;

struct Arguments {
    std::string settings = "default.set";
    std::optional<std::string> output;
    std::optional<std::string> outputDir;
    SoundFormat format = *format_for_extension("wav");
    bool quiet = false;
    std::vector<Override> overrides;
    std::vector<int> harmonicRows; ///< the rows given by --harmonic, 1 to 10
    std::vector<std::string> pictures;
};

/// A usage error: its text, printed before the usage.
struct UsageError {
    std::string text;
};

bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

// What is wrong with a number the window's rule refused: a fault on a digit, or past the end
// of a text with digits, is a number too large for 32 bits.
std::string numberFault(const std::string& text, int position) {
    const auto at = static_cast<std::size_t>(position - 1);
    const std::size_t start = text.find_first_not_of(" +-");
    const bool hex = start != std::string::npos &&
                     (text.find_first_of("$xX", start) == start ||
                      text.compare(start, 2, "0x") == 0 || text.compare(start, 2, "0X") == 0);
    const auto isDigit = [hex](char c) {
        const auto u = static_cast<unsigned char>(c);
        return hex ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
    };
    // Past the end: whether the number had any digit after its prefix.
    const std::size_t digits = start == std::string::npos ? text.size()
                               : hex                      ? start + (text[start] == '0' ? 2 : 1)
                                                          : start;
    const bool digitThere =
        at < text.size()
            ? isDigit(text[at])
            : digits < text.size() &&
                  std::any_of(text.begin() + static_cast<long>(digits), text.end(), isDigit);
    if (digitThere)
        return "out of range: the number must lie within -2147483648..2147483647 (8 hexadecimal "
               "digits)";
    if (at >= text.size())
        return "no number: digits are missing at position " + std::to_string(position);
    return std::string("not a number: '") + text[at] + "' at position " + std::to_string(position) +
           " is not a digit";
}

// A number by the window's rule (decimal, or hexadecimal after $, x or 0x).
std::int32_t number(const std::string& option, const std::string& text) {
    const Text2IntResult read = Text2Int(text);
    if (read.position != 0)
        throw UsageError{option + " " + text + ": " + numberFault(text, read.position)};
    return read.value;
}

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

Override field(const std::string& option, const std::string& text,
               std::int32_t SampleSettings::*member) {
    const std::int32_t value = number(option, text);
    return [member, value](SampleSettings& s) { s.*member = value; };
}

/// A --harmonic option: the row it names (1 to 10) and its change of the settings.
struct RowOverride {
    int row;
    Override change;
};

// K=FREQ,AMP,PHASE[,on|off]
RowOverride harmonic(const std::string& text) {
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError{"--harmonic " + text + ": give K=FREQ,AMP,PHASE[,on|off]"};
    const std::int32_t row = number("--harmonic", text.substr(0, equals));
    if (row < 1 || row > SampleSettings::kRows)
        throw UsageError{"--harmonic " + text + ": the row K is 1 to 10"};
    std::vector<std::string> parts;
    std::string rest = text.substr(equals + 1);
    for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
        parts.push_back(rest.substr(0, comma));
    parts.push_back(rest);
    if (parts.size() < 3 || parts.size() > 4 ||
        (parts.size() == 4 && parts[3] != "on" && parts[3] != "off"))
        throw UsageError{"--harmonic " + text + ": give K=FREQ,AMP,PHASE[,on|off]"};
    const Harmonic values{number("--harmonic", parts[0]), number("--harmonic", parts[1]),
                          number("--harmonic", parts[2]), 0};
    const std::optional<std::int32_t> enabled =
        parts.size() == 4 ? std::optional<std::int32_t>(parts[3] == "on" ? 1 : 0) : std::nullopt;
    return {row, [row, values, enabled](SampleSettings& s) {
                Harmonic& h = s.Harmonics[static_cast<std::size_t>(row - 1)];
                h.Frequency = values.Frequency;
                h.Amplitude = values.Amplitude;
                h.Phase = values.Phase;
                if (enabled)
                    h.Enabled = *enabled;
            }};
}

SoundFormat formatOf(const std::string& extension, const std::string& what) {
    const auto format = format_for_extension(extension);
    if (!format)
        throw UsageError{what + ": no such format; the formats are " + known_extensions()};
    return *format;
}

Arguments parse(int argc, const char* const* argv) {
    Arguments args;
    const auto value = [&](int& i) -> std::string {
        if (i + 1 >= argc)
            throw UsageError{std::string("option ") + argv[i] + " needs a value"};
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--settings")
            args.settings = value(i);
        else if (arg == "--output")
            args.output = value(i);
        else if (arg == "--output-dir")
            args.outputDir = value(i);
        else if (arg == "--format") {
            const std::string ext = value(i);
            args.format = formatOf(ext, "--format " + ext);
        } else if (arg == "--quiet")
            args.quiet = true;
        else if (arg == "--rate")
            args.overrides.push_back(field(arg, value(i), &SampleSettings::SampleRate));
        else if (arg == "--duration")
            args.overrides.push_back(field(arg, value(i), &SampleSettings::Duration));
        else if (arg == "--channels")
            args.overrides.push_back(field(arg, value(i), &SampleSettings::Channels));
        else if (arg == "--bits")
            args.overrides.push_back(field(arg, value(i), &SampleSettings::BitsPerSample));
        else if (arg == "--harmonics")
            args.overrides.push_back(field(arg, value(i), &SampleSettings::HarmonicCount));
        else if (arg == "--harmonic") {
            RowOverride given = harmonic(value(i));
            args.overrides.push_back(std::move(given.change));
            args.harmonicRows.push_back(given.row);
        } else if (!arg.empty() && arg[0] == '-' && arg != "-")
            throw UsageError{"unknown option " + arg};
        else
            args.pictures.push_back(arg);
    }
    if (args.pictures.empty())
        throw UsageError{"give at least one picture"};
    if (args.output && args.pictures.size() > 1)
        throw UsageError{"--output takes one picture only; use --output-dir for several"};
    if (args.output && args.outputDir)
        throw UsageError{"give --output or --output-dir, not both"};
    if (args.output) {
        const std::string ext = extension_of(*args.output);
        args.format = formatOf(ext.empty() ? ext : ext.substr(1), "--output " + *args.output);
        if (samePath(*args.output, args.pictures.front()) || samePath(*args.output, args.settings))
            throw UsageError{"the output would replace an input file: " + *args.output};
    }
    return args;
}

std::string outputFor(const Arguments& args, const std::string& picture) {
    if (args.output)
        return *args.output;
    const std::string named = change_extension(picture, std::string(args.format.extension));
    if (!args.outputDir)
        return named;
    return (std::filesystem::path(*args.outputDir) / file_name_part(named)).string();
}

// Two pictures written to one file would leave only the last one's sound.
void refuseClashingOutputs(const Arguments& args) {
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
void warnOfSilentRows(const Arguments& args, const SampleSettings& settings, std::ostream& err) {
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

} // namespace

int run_render(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool showProgress) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
        if (arg == "--version") {
            out << "ondulo-render " << ONDULO_VERSION << "\n";
            return 0;
        }
    }
    Arguments args;
    try {
        args = parse(argc, argv);
        refuseClashingOutputs(args);
    } catch (const UsageError& e) {
        err << "ondulo-render: " << e.text << "\n" << kUsage;
        return 2;
    }
    showProgress = showProgress && !args.quiet;

    SampleSettings settings;
    std::optional<SoundPlan> plan;
    try {
        LoadSampleSettings(settings, args.settings);
        for (const Override& change : args.overrides)
            change(settings);
        PlanRefusal refusal{};
        plan = plan_sound(settings, &refusal);
        if (!plan) {
            err << "ondulo-render: " << refusalText(refusal) << "\n";
            return 1;
        }
    } catch (const std::exception& error) {
        err << "ondulo-render: " << args.settings << ": " << with_full_stop(error.what()) << "\n";
        return 1;
    }
    if (!args.quiet)
        warnOfSilentRows(args, settings, err);
    if (args.outputDir) {
        std::error_code ec;
        std::filesystem::create_directories(*args.outputDir, ec);
        if (ec) {
            err << "ondulo-render: " << *args.outputDir
                << ": cannot create the folder: " << ec.message() << "\n";
            return 1;
        }
    }

    bool failed = false;
    for (const std::string& picture : args.pictures) {
        const auto fail = [&](const std::string& why) {
            err << "ondulo-render: " << picture << ": " << why << "\n";
            failed = true;
        };
        if (extension_of(picture) != ".bmp") {
            fail("not a BMP picture: its name must end in .bmp (in small letters)");
            continue;
        }
        const std::string output = outputFor(args, picture);
        EnvelopeNodes nodes;
        try {
            const Canvas canvas(load_bitmap(from_local_path(picture)));
            nodes = extract_envelope(canvas.blackMask(), settings.BitsPerSample);
        } catch (const std::exception& error) {
            fail(with_full_stop(error.what()));
            continue;
        }
        try {
            NodeProgress progress;
            if (showProgress)
                progress = [&err, &picture](int node) {
                    if (node % 8 == 0)
                        err << "\r" << picture << " " << (node * 100 / kPictureColumns) << "%"
                            << std::flush;
                };
            SampleStats stats;
            const std::int64_t frames = write_sound_file(
                output, args.format, Synthesizer(settings, *plan, nodes), progress, &stats);
            if (showProgress)
                err << "\r" << picture << " 100%\n";
            out << output << " " << frames << "\n";
            if (stats.wrapped > 0 && !args.quiet)
                err << "ondulo-render: warning: " << output << ": " << stats.wrapped << " of "
                    << stats.samples << " samples wrapped around the sample range (peak "
                    << stats.peak * 100 / full_scale(settings.BitsPerSample)
                    << " % of full scale) and sound distorted\n";
        } catch (const std::exception& error) {
            if (showProgress)
                err << "\n";
            // The trouble lies with the file being written, not with the picture.
            err << "ondulo-render: " << output << " (from " << picture
                << "): " << with_full_stop(error.what()) << "\n";
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

} // namespace ondulo

/*
 * Reads the command line of the renderer into a `RenderOptions`, throwing `UsageError` with a
 * message for what it refuses. Each option is a row of `kOptions`; the parser finds the row by
 * name or letter and calls its `apply`, which stores the value or refuses it. Options that change
 * sound settings become closures in `overrides`, to be run on a `SampleSettings` later, in the
 * order given. Rules between options wait for `check`, which runs after the last argument, so
 * options may come in any order. The checks look at the disk to compare paths but write nothing.
 */
#include "render/render_options.h"

#include "export/instrument_file.h"
#include "fileio/path_parts.h"
#include "settings/text2int.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace ondulo {

namespace {

// One file however it is named: through links, "..", or another hard link to it.
bool samePath(const std::string& a, const std::string& b) {
    // With an error code, `equivalent` returns false instead of throwing when a file is not there
    // yet, and the comparison of names below decides.
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec))
        return true;
    // Made absolute first: a name of no file yet ("x.wav") stays relative otherwise, and
    // differs from "./x.wav".
    return std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec) ==
           std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
}

// What is wrong with a number the window's rule refused: a fault on a digit, or past the end
// of a text with digits, is a number too large for 32 bits.
std::string numberFault(const std::string& text, int position) {
    // `position` counts from 1 and must not be 0. `at` may equal the text's size, when the reader
    // ran off the end.
    const auto at = static_cast<std::size_t>(position - 1);
    // Skips blanks and signs; `npos` when the text holds nothing else.
    const std::size_t start = text.find_first_not_of(" +-");
    // The test for `npos` must come first: `compare` throws when its start lies beyond the text.
    const bool hex = start != std::string::npos &&
                     (text.find_first_of("$xX", start) == start ||
                      text.compare(start, 2, "0x") == 0 || text.compare(start, 2, "0X") == 0);
    // The cast is needed because the `ctype` functions are undefined for negative `char` values,
    // such as bytes of UTF-8 text.
    const auto isDigit = [hex](char c) {
        const auto u = static_cast<unsigned char>(c);
        return hex ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
    };
    // Past the end: whether the number had any digit after its prefix.
    const std::size_t digits = start == std::string::npos ? text.size()
                               : hex                      ? start + (text[start] == '0' ? 2 : 1)
                                                          : start;
    // A digit that was refused, or digits up to the end of a refused text, can only mean overflow.
    // For "$" with the fault at position 2, `at` and `digits` are both 1, the text's size, so
    // there is no digit and the next message applies.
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
    // Here `at` is inside the text and on a character that is no digit: "12a" with the fault at
    // position 3 names 'a'.
    return std::string("not a number: '") + text[at] + "' at position " + std::to_string(position) +
           " is not a digit";
}

// A number by the window's rule (decimal, or hexadecimal after $, x or 0x).
std::int32_t number(const std::string& option, const std::string& text) {
    // Position 0 means that the whole text was read; another value is the place of the fault, for
    // `numberFault`.
    const Text2IntResult read = Text2Int(text);
    if (read.position != 0)
        throw UsageError{option + " " + text + ": " + numberFault(text, read.position)};
    return read.value;
}

// Both limits are allowed values. The text goes through `number`, so hexadecimal works here too:
// `--quality $A` is 10.
int numberWithin(const std::string& option, const std::string& text, int low, int high) {
    const std::int32_t value = number(option, text);
    if (value < low || value > high)
        throw UsageError{option + " " + text + ": give " + std::to_string(low) + " to " +
                         std::to_string(high)};
    return value;
}

// A level in decibels: a decimal number, within `low`..`high`.
double decibelsWithin(const std::string& option, const std::string& text, double low, double high) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // `end` must reach the end of the text, so "-16dB" is refused. An empty text would pass that
    // test with value 0, hence the check of its own. `isfinite` refuses "inf", "nan" and numbers
    // too large for a double, which `strtod` reads without complaint.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        throw UsageError{option + " " + text + ": give a number, such as -16 or -1.5"};
    // The limits are shown as whole numbers, as `to_string` of a double would print -70.000000; a
    // caller with a fractional limit would see it cut off.
    if (value < low || value > high)
        throw UsageError{option + " " + text + ": give " + std::to_string(static_cast<int>(low)) +
                         " to " + std::to_string(static_cast<int>(high))};
    return value;
}

// The number is read at once, so a bad one fails while the line is parsed. The closure holds
// copies, not references, and can outlive `text`. Nothing but the 32-bit range is checked here.
SettingsOverride field(const std::string& option, const std::string& text,
                       std::int32_t SampleSettings::*member) {
    const std::int32_t value = number(option, text);
    return [member, value](SampleSettings& s) { s.*member = value; };
}

// K=FREQ,AMP,PHASE[,on|off]
void harmonic(RenderOptions& options, const std::string& text) {
    // Splits at the first '='. "2=880,500,0,off" gives row 2 and the parts "880", "500", "0" and
    // "off".
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError{"--harmonic " + text + ": give K=FREQ,AMP,PHASE[,on|off]"};
    const std::int32_t row = number("--harmonic", text.substr(0, equals));
    if (row < 1 || row > SampleSettings::kRows)
        throw UsageError{"--harmonic " + text + ": the row K is 1 to 10"};
    std::vector<std::string> parts;
    std::string rest = text.substr(equals + 1);
    // Each pass moves the text before the first comma into `parts` and erases it with its comma.
    // The last part has no comma and is added after the loop. Empty parts are kept, so "1,,3"
    // counts as three.
    for (std::size_t comma; (comma = rest.find(',')) != std::string::npos; rest.erase(0, comma + 1))
        parts.push_back(rest.substr(0, comma));
    parts.push_back(rest);
    if (parts.size() < 3 || parts.size() > 4 ||
        (parts.size() == 4 && parts[3] != "on" && parts[3] != "off"))
        throw UsageError{"--harmonic " + text + ": give K=FREQ,AMP,PHASE[,on|off]"};
    // The last 0 only fills the structure; the closure below copies the three numbers and takes
    // the on/off state from `enabled`.
    const Harmonic values{number("--harmonic", parts[0]), number("--harmonic", parts[1]),
                          number("--harmonic", parts[2]), 0};
    // Without a fourth part this stays empty, and the row keeps the on/off state that the settings
    // already have.
    const std::optional<std::int32_t> enabled =
        parts.size() == 4 ? std::optional<std::int32_t>(parts[3] == "on" ? 1 : 0) : std::nullopt;
    options.overrides.push_back([row, values, enabled](SampleSettings& s) {
        // Rows count from 1 on the command line and from 0 in the array; the range check above
        // keeps the index valid.
        Harmonic& h = s.Harmonics[static_cast<std::size_t>(row - 1)];
        h.Frequency = values.Frequency;
        h.Amplitude = values.Amplitude;
        h.Phase = values.Phase;
        if (enabled)
            h.Enabled = *enabled;
    });
    // A row given twice is listed twice here, and its later override wins when they run in order.
    options.harmonicRows.push_back(row);
}

// `extension` comes without its dot. `what` opens the message, so that the user sees which option
// was at fault.
SoundFormat formatOf(const std::string& extension, const std::string& what) {
    const auto format = format_for_extension(extension);
    if (!format)
        throw UsageError{what + ": no such format; the formats are " + known_extensions()};
    return *format;
}

// --rate and its kind: one number of the settings, named after its option in messages.
template <std::int32_t SampleSettings::*Member> void setting(RenderOptions&, const std::string&);

// Creates the request on first use, so that `--seed` may stand before `--variations`. A request
// can therefore exist without `--variations`; `checkVariations` finds that by its count of 0.
VariationRequest& request(RenderOptions& options) {
    if (!options.variations)
        options.variations = VariationRequest{};
    return *options.variations;
}

std::string category_list() {
    std::string list;
    for (const SoundCategory category : kSoundCategories)
        list += (list.empty() ? "" : ", ") + std::string(category_key(category));
    return list;
}

// Keeps the leading dot, as the callers' comparison with ".bmp" needs.
std::string lowerExtension(const std::string& path) {
    std::string ext = extension_of(path);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// A settings file written under a picture's or a sound's name would replace one.
void refuseSettingsName(const std::string& path) {
    const std::string ext = lowerExtension(path);
    // The size test guards `substr(1)`, which throws on an empty string. "Take.WAV" is looked up
    // as "wav" and refused if that is a known format.
    if (ext == ".bmp" || (ext.size() > 1 && format_for_extension(ext.substr(1))))
        throw UsageError{"--write-settings " + path +
                         ": that is the name of a picture or a sound, not of a settings file; "
                         "give a name of its own (.set)"};
}

// --variations and the options that go with it, together.
void checkVariations(const RenderOptions& o) {
    if (!o.variations)
        return;
    const VariationRequest& v = *o.variations;
    // `--variations` itself accepts 1 to 999, so 0 means that another option created the request.
    if (v.count == 0)
        throw UsageError{"--seed, --mutate, --randomise and --lock go with --variations N"};
    if (!o.seedGiven)
        throw UsageError{"--variations needs --seed S: the same seed gives the same sounds"};
    // The two sides are equal when both `--mutate` and a category are given, or neither; exactly
    // one of them passes.
    if (o.mutate == v.category.has_value())
        throw UsageError{"--variations needs --mutate or --randomise CATEGORY, one of them"};
    if (o.pictures.size() > 1)
        throw UsageError{"--variations starts from one picture at most"};
    if (o.mutate && o.pictures.empty())
        throw UsageError{"--mutate needs the picture to start from"};
    if (o.output)
        throw UsageError{"--variations names its sounds <name>-001 and on; give --output-dir, "
                         "not --output"};
    if (o.pack && o.outputDir)
        throw UsageError{"--pack names its files itself: give no --output-dir"};
}

// --instrument, --pack, --loop and the loudness: what each goes with.
void checkDelivery(const RenderOptions& o) {
    // An instrument replaces the sound files as output, so the options that place or name sounds
    // are refused with it.
    if (o.instrument) {
        if (!instrument_format(*o.instrument))
            throw UsageError{"--instrument " + *o.instrument +
                             ": an instrument's name ends in .sf2 (SoundFont 2) or .sfz"};
        if (o.output || o.outputDir || o.format || o.pack)
            throw UsageError{"--instrument writes the instrument only: give no --output, "
                             "--output-dir, --format or --pack with it"};
        if (o.pictures.empty() && !o.variations)
            throw UsageError{"--instrument needs a picture, or --variations"};
    }
    // The order matters: `*o.instrument` is read only once the first test has shown that it is
    // set.
    if (o.keyRanges && (!o.instrument || instrument_format(*o.instrument) != InstrumentFormat::Sfz))
        throw UsageError{"--key-ranges goes with --instrument FILE.sfz"};
    // Without an instrument the sound file itself must hold the loop, so the test looks at the
    // format that will be written, whether it came from `--output`, `--format` or the default.
    if (o.loop && !o.instrument && o.outputFormat().major != 0)
        throw UsageError{"--loop marks the loop in a WAV file or an instrument; " +
                         std::string(o.outputFormat().name) + " carries none"};
    if (o.settingsBeside && o.variations)
        throw UsageError{"--settings-beside goes with pictures, not with --variations"};
    if (o.loudness.truePeak && !o.loudness.peak)
        throw UsageError{"--true-peak goes with --peak DBFS"};
    if (o.pack) {
        if (o.output || o.outputDir)
            throw UsageError{"--pack names its files itself: give no --output or --output-dir"};
        if (o.pictures.empty() && !o.variations)
            throw UsageError{"--pack needs pictures, or --variations"};
    }
}

// --analyse and the options that go with it.
void checkAnalyse(const RenderOptions& o) {
    if (o.writePicture && !o.analyse)
        throw UsageError{"--write-picture goes with --analyse FILE"};
    if (!o.analyse)
        return;
    if (!o.pictures.empty() || o.variations || o.output || o.outputDir)
        throw UsageError{"--analyse writes a settings file and a picture only: give no pictures, "
                         "--output, --output-dir or --variations with it"};
    // Options not given are empty and skipped. `samePath` also catches a link to the analysed
    // sound.
    for (const auto& written : {o.writeSettings, o.writePicture})
        if (written && samePath(*written, *o.analyse))
            throw UsageError{"the file written would replace the sound analysed: " + *written};
    if (o.writePicture && lowerExtension(*o.writePicture) != ".bmp")
        throw UsageError{"--write-picture " + *o.writePicture + ": a picture's name ends in .bmp"};
    // The render mode's rules for what is written: a settings file under a name of its own,
    // the two outputs two files.
    if (o.writeSettings)
        refuseSettingsName(*o.writeSettings);
    // The names must differ by now, as .bmp is refused for the one and required for the other, but
    // links can still lead both to one file.
    if (o.writeSettings && o.writePicture && samePath(*o.writeSettings, *o.writePicture))
        throw UsageError{"--write-settings and --write-picture name one file, " + *o.writeSettings +
                         "; give each a name of its own"};
    // The fit's rows: as many as the settings hold, at least one.
    const int rows = o.fitRows();
    if (rows < 1 || rows > SampleSettings::kRows)
        throw UsageError{"--harmonics " + std::to_string(rows) + ": the fit uses 1 to 10 rows"};
}

/// One option: its long name, its letter (0 for none), whether a value follows, and what it
/// does.
struct Option {
    // Without the leading dashes, as `byName` expects it.
    const char* name;
    char letter;
    bool takesValue;
    // A plain function pointer, so the lambdas in the table may capture nothing, and `setting` can
    // find its own row by comparing addresses. Without a value it receives an empty string.
    void (*apply)(RenderOptions&, const std::string& value);
};

// Both lookups and `setting` walk this table and the lookups return the first match, so names and
// letters must be unique. `setting` is declared above it because the table needs its address, and
// defined below because its body reads the table.
const Option kOptions[] = {
    {"settings", 's', true, [](RenderOptions& o, const std::string& v) { o.settings = v; }},
    {"output", 'o', true, [](RenderOptions& o, const std::string& v) { o.output = v; }},
    {"output-dir", 'd', true, [](RenderOptions& o, const std::string& v) { o.outputDir = v; }},
    {"format", 'f', true,
     [](RenderOptions& o, const std::string& v) { o.format = formatOf(v, "--format " + v); }},
    {"write-settings", 0, true,
     [](RenderOptions& o, const std::string& v) { o.writeSettings = v; }},
    {"analyse", 0, true, [](RenderOptions& o, const std::string& v) { o.analyse = v; }},
    {"write-picture", 0, true, [](RenderOptions& o, const std::string& v) { o.writePicture = v; }},
    {"quality", 0, true,
     [](RenderOptions& o, const std::string& v) {
         // Whether the format has a quality at all is left to `check`, since `--format` or
         // `--output` may still follow.
         o.encode.quality = numberWithin("--quality", v, 0, 10);
     }},
    {"compression", 0, true,
     [](RenderOptions& o, const std::string& v) {
         o.encode.compression = numberWithin("--compression", v, 0, 8);
     }},
    {"title", 0, true, [](RenderOptions& o, const std::string& v) { o.encode.title = v; }},
    {"artist", 0, true, [](RenderOptions& o, const std::string& v) { o.encode.artist = v; }},
    {"comment", 0, true, [](RenderOptions& o, const std::string& v) { o.encode.comment = v; }},
    {"harmonic", 0, true, [](RenderOptions& o, const std::string& v) { harmonic(o, v); }},
    {"rate", 0, true, setting<&SampleSettings::SampleRate>},
    {"duration", 0, true, setting<&SampleSettings::Duration>},
    {"channels", 0, true, setting<&SampleSettings::Channels>},
    {"bits", 0, true, setting<&SampleSettings::BitsPerSample>},
    {"harmonics", 0, true, setting<&SampleSettings::HarmonicCount>},
    {"variations", 0, true,
     [](RenderOptions& o, const std::string& v) {
         request(o).count = numberWithin("--variations", v, 1, 999);
     }},
    {"seed", 0, true,
     [](RenderOptions& o, const std::string& v) {
         // At most 19 digits: the largest, 9999999999999999999, fits in 64 bits, so `stoull`
         // cannot overflow. Admitting digits only also keeps out the signs and blanks that
         // `stoull` would accept.
         if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != std::string::npos)
             throw UsageError{"--seed " + v + ": give a whole number, 0 or more"};
         request(o).seed = std::stoull(v);
         // A flag of its own, because 0 is a valid seed and cannot stand for a missing one.
         o.seedGiven = true;
     }},
    {"mutate", 0, false, [](RenderOptions& o, const std::string&) { o.mutate = true; }},
    {"randomise", 0, true,
     [](RenderOptions& o, const std::string& v) {
         request(o).category = category_from_key(v);
         if (!request(o).category)
             throw UsageError{"--randomise " + v + ": no such category; the categories are " +
                              category_list()};
     }},
    {"lock", 0, true,
     [](RenderOptions& o, const std::string& v) {
         const auto locks = parse_locks(v);
         if (!locks)
             throw UsageError{"--lock " + v +
                              ": give a list of rows, row1 … row10, envelope, duration, format"};
         request(o).locks = *locks;
         o.locksGiven = true;
     }},
    {"instrument", 0, true, [](RenderOptions& o, const std::string& v) { o.instrument = v; }},
    {"settings-beside", 0, false,
     [](RenderOptions& o, const std::string&) { o.settingsBeside = true; }},
    {"key-ranges", 0, false, [](RenderOptions& o, const std::string&) { o.keyRanges = true; }},
    {"loop", 0, false, [](RenderOptions& o, const std::string&) { o.loop = true; }},
    {"root-key", 0, true,
     [](RenderOptions& o, const std::string& v) {
         o.rootKey = numberWithin("--root-key", v, 0, 127);
     }},
    {"loudness", 0, true,
     [](RenderOptions& o, const std::string& v) {
         o.loudness.loudness = decibelsWithin("--loudness", v, -70, 0);
     }},
    {"peak", 0, true,
     [](RenderOptions& o, const std::string& v) {
         o.loudness.peak = decibelsWithin("--peak", v, -60, 0);
     }},
    {"true-peak", 0, false,
     [](RenderOptions& o, const std::string&) { o.loudness.truePeak = true; }},
    {"pack", 0, true, [](RenderOptions& o, const std::string& v) { o.pack = v; }},
    {"quiet", 'q', false, [](RenderOptions& o, const std::string&) { o.quiet = true; }},
    {"json", 0, false, [](RenderOptions& o, const std::string&) { o.json = true; }},
    {"force", 0, false, [](RenderOptions& o, const std::string&) { o.force = true; }},
    {"list-formats", 0, false, [](RenderOptions& o, const std::string&) { o.listFormats = true; }},
    {"help", 'h', false, [](RenderOptions& o, const std::string&) { o.help = true; }},
    {"version", 'V', false, [](RenderOptions& o, const std::string&) { o.version = true; }},
};

template <std::int32_t SampleSettings::*Member>
void setting(RenderOptions& options, const std::string& value) {
    // Finds the row whose `apply` is this very instantiation, to name the option in messages: for
    // `SampleRate` that is "--rate". A member listed in two rows would add its override twice.
    for (const Option& option : kOptions)
        if (option.apply == &setting<Member>)
            options.overrides.push_back(field(std::string("--") + option.name, value, Member));
}

// Compares whole names and case, so abbreviations are not accepted; returns null for an unknown
// name, which the parser must test.
const Option* byName(const std::string& name) {
    for (const Option& option : kOptions)
        if (option.name == name)
            return &option;
    return nullptr;
}

const Option* byLetter(char letter) {
    // Rows without a letter hold 0 and are passed over.
    for (const Option& option : kOptions)
        if (option.letter != 0 && option.letter == letter)
            return &option;
    return nullptr;
}

// What the options say together, once all are read.
void check(RenderOptions& o) {
    // `--mutate` sets a flag without creating a request, so `checkVariations` would return early
    // and miss it when it stands alone.
    if (o.mutate && !o.variations)
        throw UsageError{"--mutate goes with --variations N"};
    if (o.force && !o.variations && !o.analyse && !o.pack)
        throw UsageError{
            "--force goes with --variations, --pack or --analyse: rendering replaces the "
            "sound beside each picture anyway"};
    // Copied here and not in the option itself, so that `--force` works at any place on the line
    // and does not create a request.
    if (o.variations)
        o.variations->replace = o.force;
    checkVariations(o);
    checkAnalyse(o);
    if (o.analyse) {
        if (o.instrument || o.pack || o.loop || o.loudness.any())
            throw UsageError{"--analyse writes a settings file and a picture only: give no "
                             "--instrument, --pack, --loop, --loudness or --peak with it"};
        // The remaining rules are for rendering. Going on would refuse a plain `--analyse FILE`,
        // which has no picture.
        return;
    }
    checkDelivery(o);
    if (o.pictures.empty() && !o.writeSettings && !o.variations)
        throw UsageError{"give at least one picture, or --write-settings FILE"};
    if (o.output && o.pictures.size() > 1)
        throw UsageError{"--output takes one picture only; use --output-dir for several"};
    if (o.output && o.outputDir)
        throw UsageError{"give --output or --output-dir, not both"};
    // Standard output has no extension to judge; its format comes from `--format`, or is WAV.
    if (o.output && !o.toStandardOutput()) {
        const std::string ext = extension_of(*o.output);
        const SoundFormat named =
            formatOf(ext.empty() ? ext : ext.substr(1), "--output " + *o.output);
        // Compares the formats' names, not their extensions, so two extensions of one format do
        // not conflict.
        if (o.format && o.format->name != named.name)
            throw UsageError{"--output " + *o.output + " is " + std::string(named.name) +
                             ", but --format " + std::string(o.format->extension) + " is " +
                             std::string(o.format->name) + "; give one of them"};
        // At most one picture is left at this point when `--output` is given. Without
        // `--settings`, default.set counts as an input and is protected too; the empty string
        // stands for no picture.
        for (const std::string& input : {o.pictures.empty() ? std::string() : o.pictures.front(),
                                         o.settings.value_or("default.set")})
            if (!input.empty() && samePath(*o.output, input))
                throw UsageError{"the output would replace an input file: " + *o.output};
    }
    // The settings are written first: over a picture still to be read, or over one that a
    // shell's *.bmp put first on the line, they would destroy it.
    if (o.writeSettings) {
        for (const std::string& picture : o.pictures)
            if (samePath(*o.writeSettings, picture))
                throw UsageError{"--write-settings " + *o.writeSettings +
                                 " would replace the picture " + picture +
                                 "; give the settings file a name of its own (.set)"};
        refuseSettingsName(*o.writeSettings);
    }
    // Settled only now, after an `--output` name with an unknown extension has been refused.
    const SoundFormat format = o.outputFormat();
    if (o.encode.quality && !format.quality)
        throw UsageError{"--quality: " + std::string(format.name) +
                         " has no quality setting; Ogg Vorbis, Ogg Opus and MP3 have"};
    if (o.encode.compression && !format.compression)
        throw UsageError{"--compression: " + std::string(format.name) +
                         " has no compression level; FLAC has"};
}

} // namespace

// Runs the overrides on scratch settings that start at the maximum and reads back the count.
// Without `--harmonics` the answer is `kRows`; with `--harmonics 4` it is 4, and the last one
// given wins. The value is not limited here; `checkAnalyse` does that.
int RenderOptions::fitRows() const {
    SampleSettings most;
    most.HarmonicCount = SampleSettings::kRows;
    for (const SettingsOverride& change : overrides)
        change(most);
    return most.HarmonicCount;
}

// The extension of `--output` comes first, then `--format`, then WAV. An unknown extension falls
// through without an error, because `checkDelivery` may ask before `check` has refused it.
SoundFormat RenderOptions::outputFormat() const {
    if (output && !toStandardOutput()) {
        const std::string ext = extension_of(*output);
        if (const auto named = format_for_extension(ext.empty() ? ext : ext.substr(1)))
            return *named;
    }
    // The argument of `value_or` is evaluated even when `format` is set, so "wav" must stay a
    // known extension.
    return format.value_or(*format_for_extension("wav"));
}

// Starts at 1, as argv[0] is the program's name. Throws `UsageError` at the first fault, so a
// caller gets either complete options or none.
RenderOptions parse_render_options(int argc, const char* const* argv) {
    RenderOptions options;
    bool onlyPictures = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves `i` past the value, so that the loop does not read it again. The next argument is
        // taken whatever it looks like, which lets `--peak -3` work.
        const auto valueAfter = [&](const std::string& shown) -> std::string {
            if (i + 1 >= argc)
                throw UsageError{"option " + shown + " needs a value"};
            return argv[++i];
        };
        // A lone "-" and an empty argument count as pictures, as does everything after "--".
        if (onlyPictures || arg.size() < 2 || arg[0] != '-') {
            options.pictures.push_back(arg);
        } else if (arg == "--") {
            onlyPictures = true;
        } else if (arg.rfind("--", 0) == 0) {
            // Splits at the first '=', so "--harmonic=2=880,500,0" keeps "2=880,500,0" as its
            // value. The name starts at index 2: in "--rate=44100" the '=' is at 6, which leaves 4
            // characters.
            const auto equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? arg.npos : equals - 2);
            const Option* option = byName(name);
            if (option == nullptr)
                throw UsageError{"unknown option --" + name};
            // Refuses "--quiet=" as well, although nothing follows the sign.
            if (!option->takesValue && equals != std::string::npos)
                throw UsageError{"option --" + name + " takes no value"};
            // Only the chosen branch runs, so the next argument is consumed just when the value is
            // not attached. "--title=" gives an empty title and leaves the next argument alone.
            option->apply(options, !option->takesValue           ? std::string()
                                   : equals != std::string::npos ? arg.substr(equals + 1)
                                                                 : valueAfter("--" + name));
        } else {
            // -o FILE, -oFILE, and letters without values together: -qV.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const Option* option = byLetter(arg[k]);
                if (option == nullptr)
                    throw UsageError{std::string("unknown option -") + arg[k]};
                if (!option->takesValue) {
                    option->apply(options, {});
                    continue;
                }
                // The rest of the argument is the value if there is any: "-qoout.wav" sets quiet,
                // then the output "out.wav"; "-qo" takes the next argument.
                option->apply(options, k + 1 < arg.size() ? arg.substr(k + 1)
                                                          : valueAfter(std::string("-") + arg[k]));
                // The remaining letters belonged to the value and must not be read as options.
                break;
            }
        }
    }
    // These three options need no picture, so the rules between options are skipped for them.
    // Faults found while reading, such as an unknown option, are still thrown.
    if (!options.help && !options.version && !options.listFormats)
        check(options);
    return options;
}

} // namespace ondulo

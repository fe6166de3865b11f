// Fitting sounds with the synthesis: round trips of sounds the synthesis made (from random
// settings and pictures at 16 and 8 bits, the library's sounds, randomise's sounds of each
// category), the SNR of sounds made elsewhere, and the time it takes.
//
// Usage: fit_bench [--sounds N] [--category-sounds N] [--seed S] [--library DIR] [--misses]
//                  [--only TEXT]
// --misses: each round trip that is not byte-identical, its settings beside the fit's, on
// standard error. --only: the round trips whose row names TEXT ("hit", "8-bit", "library"), or
// the sounds from elsewhere ("elsewhere"), and nothing else.
// Prints Markdown tables (the README's) on standard output.

#include "outside_sounds.h"
#include "picture/bitmap_file.h"
#include "picture/canvas.h"
#include "settings/settings_file.h"
#include "synth/analysis/sound_fit.h"
#include "synth/explore/explore_random.h"
#include "synth/explore/sound_explorer.h"
#include "synth/sound_plan.h"
#include "synth/synthesizer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace ondulo;

namespace {

// The leftmost match wins. The loop stops one short of the end, so a name in last place, with no
// value after it, gives the fallback. The text returned belongs to argv or is the fallback itself;
// nobody frees it.
const char* argument(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

// A null fallback tells an option that was not given from one that was, so "--sounds 0" gives 0
// and not 200. Text that does not start with a number also gives 0, as atoi has it.
int number(int argc, char** argv, const char* name, int fallback) {
    const char* given = argument(argc, argv, name, nullptr);
    return given != nullptr ? std::atoi(given) : fallback;
}

// The first channel of the sound, as the file's samples (8-bit ones centred on 0).
std::vector<double> made(const ExploredSound& sound) {
    const SoundPlan plan = *plan_sound(sound.settings);
    const int bits = sound.settings.BitsPerSample;
    std::vector<double> samples;
    Synthesizer(sound.settings, plan, envelope_nodes(sound.levels, bits))
        .runWide([&](const std::int32_t* wide, std::size_t count) {
            // The values are interleaved, so stepping by the channel count keeps the first of each
            // frame: 0, 2, 4 in stereo. A sample sits in the top bits of the 32: 0x40000000
            // becomes 16384 at 16 bits and 64 at 8. The shift keeps the sign.
            for (std::size_t i = 0; i < count; i += static_cast<std::size_t>(plan.channels))
                samples.push_back(wide[i] >> (bits == 8 ? 24 : 16));
        });
    return samples;
}

// Random settings (16-bit or 8-bit, mono or stereo, 11025–44100 Hz, 1–3 s, 1–10 rows at whole
// hertz up to 8 kHz, levels adding up to at most 95 %, so nothing wraps around) and a random
// picture drawn by one of randomise's categories.
ExploredSound randomSound(ExploreRandom& random, int bits) {
    ExploredSound sound;
    sound.settings.Channels = 1;
    // The settings lines below replace the rate, channels, depth, duration and rows, so it is the
    // picture that this call is for. Each draw comes from the one generator: adding, dropping or
    // moving a draw changes the sounds that a seed gives from there on.
    randomise(sound, kSoundCategories[random.whole(0, std::size(kSoundCategories) - 1)], {},
              random);
    SampleSettings& s = sound.settings;
    static constexpr int kRates[] = {11025, 22050, 32000, 44100};
    s.SampleRate = kRates[random.whole(0, 3)];
    s.Channels = random.whole(1, 2);
    s.BitsPerSample = bits;
    s.Duration = random.whole(1, 3);
    s.HarmonicCount = random.whole(1, 10);
    int left = 95;
    for (int r = 0; r < SampleSettings::kRows; ++r) {
        Harmonic& h = s.Harmonics[static_cast<std::size_t>(r)];
        // An equal part of what is left for the rows still to come. With three rows the first may
        // take up to 95 / 3 = 31; if it draws 11, the second may take 84 / 2 = 42, and the last
        // whatever remains. For rows past the count the divisor would be zero or negative, hence
        // the 1.
        const int share = left / std::max(1, s.HarmonicCount - r);
        // The frequency stays below half the rate: at 11025 Hz the limit is 5511, at the other
        // rates 8000. Braces evaluate from left to right, which fixes the order of the draws. Rows
        // past the count draw a frequency and a phase too, but stay at amplitude 0.
        h = {random.whole(40, std::min(8000, s.SampleRate / 2 - 1)),
             r < s.HarmonicCount ? random.whole(1, std::max(1, share)) : 0, random.whole(0, 359),
             1};
        if (r < s.HarmonicCount)
            left -= h.Amplitude;
    }
    return sound;
}

// Elapsed time, not processor time, on a clock that does not jump when the system's time is set.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The library's sounds: each settings file with the picture beside it.
std::vector<ExploredSound> librarySounds(const std::string& folder) {
    std::vector<std::filesystem::path> names;
    // With an error code, a folder that cannot be opened gives an empty list instead of an
    // exception, and the library's row then shows 0 round trips.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.path().extension() == ".set")
            names.push_back(entry.path());
    // A directory is listed in no particular order; sorting keeps the numbers that --misses prints
    // on the same sounds from run to run.
    std::sort(names.begin(), names.end());
    std::vector<ExploredSound> sounds;
    for (const std::filesystem::path& name : names) {
        ExploredSound sound;
        LoadSampleSettings(sound.settings, name.string());
        // replace_extension changes the path it is called on, so it works on a copy: a/b.set stays
        // in the list and a/b.bmp is loaded.
        const Canvas canvas(load_bitmap(
            QString::fromStdString(std::filesystem::path(name).replace_extension(".bmp"))));
        sound.levels = envelope_levels(canvas.blackMask());
        sounds.push_back(sound);
    }
    return sounds;
}

// Both are set in main from the arguments before the first row is made, and only read after that.
bool showMisses = false;
const char* onlyRows = nullptr;

void printSettings(const char* label, const SampleSettings& s) {
    std::fprintf(stderr, "  %s %d Hz %d ch %d bit %d s:", label, s.SampleRate, s.Channels,
                 s.BitsPerSample, s.Duration);
    // Rows print as frequency/amplitude/phase, such as 440/50/90, with "off" after a disabled one.
    // The second bound keeps a count above kRows inside the array.
    for (int r = 0; r < s.HarmonicCount && r < SampleSettings::kRows; ++r) {
        const Harmonic& h = s.Harmonics[static_cast<std::size_t>(r)];
        std::fprintf(stderr, " %d/%d/%d%s", h.Frequency, h.Amplitude, h.Phase,
                     h.Enabled == 1 ? "" : "off");
    }
    std::fprintf(stderr, "\n");
}

// One row of the round trips' table: each sound made, fitted and compared.
void roundTrips(const char* what, int count, const std::function<ExploredSound(int)>& sound) {
    // A plain substring test: "8-bit" picks "random, 8-bit". It comes before any sound is made, so
    // a row left out costs no synthesis or fitting.
    if (onlyRows != nullptr && std::strstr(what, onlyRows) == nullptr)
        return;
    int exact = 0;
    double fitSeconds = 0, soundSeconds = 0;
    std::vector<double> others;
    for (int k = 0; k < count; ++k) {
        const ExploredSound original = sound(k);
        const std::vector<double> samples = made(original);
        const SampleSettings& s = original.settings;
        // The clock starts once the sound is made, so the synthesis is not counted in the fit's
        // time.
        const auto start = std::chrono::steady_clock::now();
        const std::optional<SoundFit> fit =
            fit_sound({samples, s.SampleRate, s.Channels, s.BitsPerSample});
        fitSeconds += secondsSince(start);
        // The samples are of one channel, so their number over the rate is the length in seconds
        // for stereo as well: 88200 at 44100 Hz is 2 s.
        soundSeconds += static_cast<double>(samples.size()) / s.SampleRate;
        // Exact fits are only counted. The SNR column speaks of the rest, so they must not reach
        // the list it is taken from.
        if (fit->exact) {
            ++exact;
            continue;
        }
        others.push_back(fit->snrDb);
        if (showMisses) {
            std::fprintf(stderr, "%s #%d: %.1f dB\n", what, k, fit->snrDb);
            printSettings("made  ", s);
            printSettings("fitted", fit->sound.settings);
            int top = 0;
            for (const int level : original.levels)
                top = std::max(top, level);
            int fittedTop = 0;
            for (const int level : fit->sound.levels)
                fittedTop = std::max(fittedTop, level);
            std::fprintf(stderr, "  highest level %d, fitted %d; columns apart (made/fitted):", top,
                         fittedTop);
            // The && lets the counter grow only where the levels differ, and it goes on growing
            // after the twelfth, when printing stops. With 20 columns apart, 12 are shown and the
            // line ends in "20 in all".
            int apart = 0;
            for (std::size_t c = 0; c < original.levels.size(); ++c)
                if (original.levels[c] != fit->sound.levels[c] && ++apart <= 12)
                    std::fprintf(stderr, " %zu:%d/%d", c, original.levels[c], fit->sound.levels[c]);
            // The short format has no place for the count; printf ignores a surplus argument.
            std::fprintf(stderr, apart > 12 ? " … %d in all\n" : "\n", apart);
        }
    }
    // Sorted for the lowest and the median. For an even number the median is the upper of the
    // middle two: of 4 values, the third.
    std::sort(others.begin(), others.end());
    char rest[64] = "-";
    if (!others.empty())
        std::snprintf(rest, sizeof rest, "%.1f dB, %.1f dB", others.front(),
                      others[others.size() / 2]);
    // The lower limits keep an empty row, such as a library with no sounds, from dividing by zero:
    // it prints 0 of 0 as 0.0 %.
    std::printf("| %s | %d | %d (%.1f %%) | %s | %.2f s |\n", what, count, exact,
                100.0 * exact / std::max(count, 1), rest,
                fitSeconds / std::max(soundSeconds, 1e-9));
    // Output to a pipe or a file is buffered; flushing shows each row as soon as it is done in a
    // long run.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const int count = number(argc, argv, "--sounds", 200);
    const int perCategory = number(argc, argv, "--category-sounds", 100);
    const std::uint64_t seed = static_cast<std::uint64_t>(number(argc, argv, "--seed", 1));
    // This option has no value, so each argument is compared, the last one included, which
    // argument() would pass over.
    for (int i = 1; i < argc; ++i)
        showMisses = showMisses || std::strcmp(argv[i], "--misses") == 0;
    onlyRows = argument(argc, argv, "--only", nullptr);
    std::printf("| sounds | round trips | byte-identical | the rest's SNR (lowest, median) | fit "
                "time per second of sound |\n|---|---|---|---|---|\n");
    for (const int bits : {16, 8}) {
        // Started anew from the same seed for each depth. The depth influences no draw, so both
        // rows use the same settings and pictures and differ in bits alone.
        ExploreRandom random(seed);
        const std::string what = "random, " + std::to_string(bits) + "-bit";
        // The index is ignored: each call takes the generator's next sound, so the row relies on
        // being asked once for each, in order.
        roundTrips(what.c_str(), count, [&](int) { return randomSound(random, bits); });
    }
    const std::vector<ExploredSound> library =
        librarySounds(argument(argc, argv, "--library", ONDULO_SOURCE_LIBRARY));
    roundTrips("the library", static_cast<int>(library.size()),
               [&](int k) { return library[static_cast<std::size_t>(k)]; });
    for (const SoundCategory category : kSoundCategories) {
        // A generator for each category keeps its sounds the same whatever the other categories
        // draw.
        ExploreRandom random(seed);
        const std::string what = "randomise, " + std::string(category_key(category));
        roundTrips(what.c_str(), perCategory, [&](int) {
            ExploredSound sound;
            // Each sound sets out from the same settings, so nothing carries over from the one
            // before.
            sound.settings = first_start_settings();
            randomise(sound, category, {}, random);
            return sound;
        });
    }

    // A run limited to some round trips ends here, without the memory figures below.
    if (onlyRows != nullptr && std::strstr("sounds from elsewhere", onlyRows) == nullptr)
        return 0;
    std::printf(
        "\n| sound from elsewhere (44100 Hz, 1 s) | SNR | fit time | said |\n|---|---|---|---|\n");
    for (const char* kind : {"pluck", "instant", "apart", "vibrato", "bell", "noise", "pink",
                             "brown", "sweep", "voice", "shutter"}) {
        const std::vector<double> x = outside_sound(kind, 44100);
        const auto start = std::chrono::steady_clock::now();
        const std::optional<SoundFit> fit = fit_sound({x, 44100, 1, 16});
        const double seconds = secondsSince(start);
        // Joins the words of the shortfalls that are set: noise and a moving pitch give "noise,
        // pitch moving", and none leaves the cell empty.
        std::string said;
        for (const auto& [shown, word] :
             {std::pair{fit->shortfalls.noise, "noise"},
              std::pair{fit->shortfalls.partialsApart, "partials apart"},
              std::pair{fit->shortfalls.startAboveZero, "start above zero"},
              std::pair{fit->shortfalls.pitchMoving, "pitch moving"},
              std::pair{fit->shortfalls.littleFits, "too little fits"}})
            if (shown)
                said += (said.empty() ? "" : ", ") + std::string(word);
        std::printf("| %s | %.1f dB | %.2f s | %s |\n", kind, fit->snrDb, seconds, said.c_str());
    }
    // Memory: the largest resident set, against the input of the longest sound (10 s) as doubles.
    const std::vector<double> tenSeconds = outside_sound("pluck", 44100, 10);
    const auto start = std::chrono::steady_clock::now();
    // The fit itself is dropped; it runs for its time and for the memory it takes.
    fit_sound({tenSeconds, 44100, 1, 16});
    const double tenTime = secondsSince(start);
    // Linux gives ru_maxrss in kilobytes, hence the 1024. It is the peak since the process began,
    // so earlier fits count in it. The input is 441000 doubles of 8 bytes, 3.4 MB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "\n10 s of 44100 Hz (a pluck): fitted in %.2f s (%.2f s per second of sound); largest "
        "resident set of the whole run %.0f MB, the input as doubles %.1f MB.\n",
        tenTime, tenTime / 10, static_cast<double>(usage.ru_maxrss) / 1024,
        static_cast<double>(tenSeconds.size() * sizeof(double)) / (1 << 20));
    return 0;
}

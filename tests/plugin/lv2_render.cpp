// The headless host as a program: Ondulo's plugin from the build tree, a preset or its
// defaults, one note, written as a 16-bit stereo WAV file.
//
// Usage: lv2_render [--rate HZ] [--preset NAME] [--note N] [--velocity V] [--seconds S]
//                   [--block FRAMES] [--loop 0|1] OUT.wav
#include "lv2_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Writes the low byte first, as RIFF files need: 0x1234 in two bytes goes out as 0x34, 0x12.
void put(std::ofstream& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>(value >> (8 * i) & 0xFF));
}

} // namespace

int main(int argc, char* argv[]) {
    double rate = 44100;
    std::string preset;
    int note = 60, velocity = 127;
    double seconds = 2;
    std::uint32_t block = 256;
    int loop = 0;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option in last place has no value, matches no branch and ends in the usage message,
        // as does a second file name.
        const bool value = i + 1 < argc;
        if (arg == "--rate" && value)
            rate = std::atof(argv[++i]);
        else if (arg == "--preset" && value)
            preset = argv[++i];
        else if (arg == "--note" && value)
            note = std::atoi(argv[++i]);
        else if (arg == "--velocity" && value)
            velocity = std::atoi(argv[++i]);
        else if (arg == "--seconds" && value)
            seconds = std::atof(argv[++i]);
        else if (arg == "--block" && value)
            block = static_cast<std::uint32_t>(std::max(1, std::atoi(argv[++i])));
        else if (arg == "--loop" && value)
            loop = std::atoi(argv[++i]);
        else if (out.empty() && arg[0] != '-')
            out = arg;
        else {
            std::fprintf(stderr, "Usage: lv2_render [--rate HZ] [--preset NAME] [--note N] "
                                 "[--velocity V] [--seconds S] [--block FRAMES] [--loop 0|1] "
                                 "OUT.wav\n");
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "lv2_render: no output file\n");
        return 2;
    }
    const std::string uri = "https://ondulo.example.org/plugins/ondulo";
    Lv2Host host(ONDULO_LV2_PATH, uri, rate);
    if (!host.ok()) {
        std::fprintf(stderr, "lv2_render: the plugin is not in %s\n", ONDULO_LV2_PATH);
        return 1;
    }
    if (!preset.empty() && !host.loadPreset(uri + "#preset-" + preset)) {
        std::fprintf(stderr, "lv2_render: no preset %s\n", preset.c_str());
        return 1;
    }
    // Set after the preset, whose own value for this control would otherwise win.
    host.set("loop", static_cast<float>(loop));
    // One block before the note, its sound dropped, lets work scheduled by the preset run and its
    // response reach the plugin.
    host.render(256, 256);
    const auto frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
    // 0x90 is a note-on for the first MIDI channel. No note-off follows, so the key stays down to
    // the end of the file.
    const std::vector<float> left = host.render(
        frames, block,
        {{0, {0x90, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)}}});
    const std::vector<float> right = host.right();
    std::ofstream file(out, std::ios::binary);
    file.write("RIFF", 4);
    // A frame takes 4 bytes and the header after this field 36: two seconds at 44100 Hz are 88200
    // frames, so 352800 bytes of data and 352836 here.
    put(file, 36 + frames * 4, 4);
    file.write("WAVEfmt ", 8);
    // The format chunk has 16 bytes: PCM, two channels, the rate, bytes per second, bytes per
    // frame and bits per sample.
    put(file, 16, 4);
    put(file, 1, 2);
    put(file, 2, 2);
    put(file, static_cast<std::uint32_t>(rate), 4);
    put(file, static_cast<std::uint32_t>(rate) * 4, 4);
    put(file, 4, 2);
    put(file, 16, 2);
    file.write("data", 4);
    put(file, frames * 4, 4);
    // Left and right alternate. The upper limit is one step below 1, because 32768 does not fit in
    // 16 bits: 1.0 becomes 32767, -1.0 becomes -32768.
    for (std::uint32_t i = 0; i < frames; ++i)
        for (const float v : {left[i], right[i]})
            put(file,
                static_cast<std::uint16_t>(static_cast<std::int16_t>(
                    std::lround(std::clamp(v, -1.0f, 32767.0f / 32768) * 32768))),
                2);
    // The stream remembers a failed open or write, so one test at the end covers them all.
    return file ? 0 : 1;
}

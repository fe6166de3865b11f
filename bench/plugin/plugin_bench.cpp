// The plugin's audio side under load: what rendering takes of one core, for 16 voices of ten
// rows and for one voice, at 48 kHz in blocks of 128 frames, looping (the voices never end).
//
// Usage: plugin_bench [--seconds S]
#include "plugin/plugin_instrument.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

using namespace ondulo;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// Per cent of one core that rendering `seconds` of sound with `voices` voices takes.
double load(int voices, int seconds) {
    constexpr int kRate = 48000;
    constexpr std::uint32_t kBlock = 128;
    SampleSettings s = first_start_settings();
    s.SampleRate = kRate;
    s.Duration = 2;
    s.HarmonicCount = SampleSettings::kRows;
    for (int k = 0; k < SampleSettings::kRows; ++k)
        s.Harmonics[static_cast<std::size_t>(k)] = {220 * (k + 1), 9, 10 * k, 1};
    EnvelopeNodes nodes;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, level_node(100, 16));
    PluginInstrument instrument(kRate);
    auto sound = instrument.describe(s, nodes);
    instrument.take(sound);
    instrument.setLoop(true);
    std::vector<float> left(kBlock), right(kBlock);
    instrument.render(left.data(), right.data(), kBlock);
    for (int v = 0; v < voices; ++v) {
        // Spread over two octaves, each at its own place in the sound.
        const std::uint8_t note[] = {0x90, static_cast<std::uint8_t>(48 + v * 2), 100};
        instrument.midi(note, 3);
        for (int b = 0; b < 37; ++b)
            instrument.render(left.data(), right.data(), kBlock);
    }
    const std::int64_t blocks = std::int64_t{seconds} * kRate / kBlock;
    const double from = cpuSeconds();
    for (std::int64_t b = 0; b < blocks; ++b)
        instrument.render(left.data(), right.data(), kBlock);
    const double used = cpuSeconds() - from;
    return used / seconds * 100;
}

} // namespace

int main(int argc, char* argv[]) {
    int seconds = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "Usage: plugin_bench [--seconds S]\n");
            return 2;
        }
    }
    std::printf("| voices × rows, 48 kHz, blocks of 128 | one core | goal |\n|---|---|---|\n");
    std::printf("| 16 × 10 | %.1f %% | <= 10 %% |\n", load(16, seconds));
    std::printf("| 1 × 10 | %.1f %% | |\n", load(1, seconds));
    return 0;
}

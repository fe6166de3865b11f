// Renders the longest sound Ondulo makes by default, ten harmonics of 16-bit stereo at
// 44100 Hz, for several envelope shapes and amplitudes, three ways, in the current folder:
//   engine  - what Start and ondulo-render do (write_wav_file), in a child process whose peak
//             memory is measured;
//   plain   - the straightforward loop (per frame: the envelope once, each row's term once
//             with std::sin, the value written to every channel), through the same writer;
//   write   - the writer alone, writing as many bytes, with its fsync.
// The engine and the write alone are timed three times each, alternately, and their medians
// are kept: the disk's own sync time varies from run to run. Checks that the engine's file
// equals the plain loop's byte for byte, then prints a table of the times and both ratios.
// Usage: synthesis_bench [--seconds N] (default 1521).
#include "fileio/safe_file_writer.h"
#include "synth/reference_synthesizer.h"
#include "synth/sound_plan.h"
#include "synth/synthesizer.h"
#include "synth/wav_file.h"
#include "synth/wav_header.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ondulo;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

SampleSettings benchSettings(int seconds, int amplitude) {
    SampleSettings s;
    s.SampleRate = 44100;
    s.Channels = 2;
    s.BitsPerSample = 16;
    s.Duration = seconds;
    s.HarmonicCount = 10;
    for (int i = 0; i < 10; ++i)
        s.Harmonics[static_cast<std::size_t>(i)] = {110 + 137 * i, amplitude, 31 * i % 360, 1};
    return s;
}

// Envelopes as the picture gives them: a level in per cent for each column.
EnvelopeNodes nodesOf(double (*level)(int column)) {
    EnvelopeNodes nodes;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, static_cast<std::int16_t>(std::lround(level(k)) * 32767 / 100));
    return nodes;
}

struct Case {
    const char* name;
    int amplitude; ///< of each of the ten rows, in per cent
    double (*level)(int column);
};

const Case kCases[] = {
    {"Λ (the default picture), rows at 9 %", 9,
     [](int k) { return k <= 220 ? k * 100.0 / 220 : (440 - k) * 100.0 / 220; }},
    {"saw, rows at 9 %", 9, [](int k) { return 1.0 + (k % 40) * 99.0 / 39; }},
    {"full height, rows at 9 %", 9, [](int) { return 100.0; }},
    {"swell and ripple, rows at 9 %", 9,
     [](int k) { return 50 + 35 * std::sin(k * 0.05) + 15 * std::sin(k * 0.9); }},
    {"full height, rows at 1 %", 1, [](int) { return 100.0; }},
};

double renderPlain(const std::string& path, const SampleSettings& s, const SoundPlan& plan,
                   const EnvelopeNodes& nodes) {
    const auto start = std::chrono::steady_clock::now();
    SafeFileWriter file(path);
    const auto header = wav_header(plan);
    file.write(header.data(), header.size());
    ReferenceSynthesizer(s, plan, nodes).run([&file](const std::uint8_t* d, std::size_t n) {
        file.write(d, n);
    });
    file.commit();
    return secondsSince(start);
}

double writeOnly(const std::string& path, std::uint64_t bytes) {
    const std::vector<std::uint8_t> block(1 << 16, 0x5A);
    const auto start = std::chrono::steady_clock::now();
    SafeFileWriter file(path);
    for (std::uint64_t left = bytes; left > 0;) {
        const std::size_t n = left < block.size() ? static_cast<std::size_t>(left) : block.size();
        file.write(block.data(), n);
        left -= n;
    }
    file.commit();
    return secondsSince(start);
}

// Runs the engine in a child process: its time, and its peak resident memory in KiB.
bool renderEngine(const std::string& path, const SampleSettings& s, const SoundPlan& plan,
                  const EnvelopeNodes& nodes, double& seconds, long& peakKiB) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        write_wav_file(path, Synthesizer(s, plan, nodes));
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    seconds = secondsSince(start);
    peakKiB = usage.ru_maxrss;
    return true;
}

bool sameFiles(const std::string& a, const std::string& b) {
    std::ifstream fa(a, std::ios::binary);
    std::ifstream fb(b, std::ios::binary);
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() ||
            std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
            return false;
    }
    return fa.eof() && fb.eof();
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 1521;
    if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0)
        seconds = std::atoi(argv[2]);
    const auto plan = plan_sound(benchSettings(seconds, 9));
    if (!plan) {
        std::fprintf(stderr, "the bench settings make no sound\n");
        return 2;
    }
    const std::uint64_t fileBytes = kWavHeaderSize + plan->dataSize;
    std::printf("sound: %d s, 16-bit stereo, 44100 Hz, 10 rows: %llu bytes\n\n", seconds,
                static_cast<unsigned long long>(fileBytes));
    std::printf("%-38s %9s %9s %9s %13s %13s %9s %s\n", "case", "engine s", "plain s", "write s",
                "plain/engine", "engine/write", "peak MiB", "bytes");
    bool allSame = true;
    for (const Case& c : kCases) {
        const SampleSettings s = benchSettings(seconds, c.amplitude);
        const EnvelopeNodes nodes = nodesOf(c.level);
        std::vector<double> engines;
        std::vector<double> writes;
        long peakKiB = 0;
        for (int run = 0; run < 3; ++run) {
            double engine = 0;
            long peak = 0;
            if (!renderEngine("bench-engine.wav", s, *plan, nodes, engine, peak)) {
                std::fprintf(stderr, "the engine failed\n");
                return 1;
            }
            engines.push_back(engine);
            peakKiB = std::max(peakKiB, peak);
            writes.push_back(writeOnly("bench-write.bin", fileBytes));
        }
        std::sort(engines.begin(), engines.end());
        std::sort(writes.begin(), writes.end());
        const double engine = engines[1];
        const double write = writes[1];
        const double plain = renderPlain("bench-plain.wav", s, *plan, nodes);
        const bool same = sameFiles("bench-engine.wav", "bench-plain.wav");
        allSame = allSame && same;
        std::remove("bench-engine.wav");
        std::remove("bench-plain.wav");
        std::remove("bench-write.bin");
        std::printf("%-38s %9.3f %9.3f %9.3f %12.1fx %12.2fx %9.1f %s\n", c.name, engine, plain,
                    write, plain / engine, engine / write, peakKiB / 1024.0,
                    same ? "identical" : "DIFFER");
        std::fflush(stdout);
    }
    std::printf(
        "\ngoals: plain/engine at least 10, engine/write at most 1.5, peak memory under 64 MiB\n");
    return allSame ? 0 : 1;
}

// Renders the longest sound Ondulo makes by default, ten harmonics of 16-bit stereo at
// 44100 Hz, three ways, in the current folder:
//   engine  - what Start and ondulo-render do (write_wav_file), in a child process whose peak
//             memory is measured;
//   plain   - the plain loop (one std::sin per row, per frame, per channel) writing the same
//             file through the same writer;
//   write   - the writer alone, writing as many bytes.
// Checks that the engine's file equals the plain loop's byte for byte, then prints the times
// and the ratios. Usage: synthesis_bench [--seconds N] (default 1521).
#include "fileio/safe_file_writer.h"
#include "synth/reference_synthesizer.h"
#include "synth/sound_plan.h"
#include "synth/wav_file.h"
#include "synth/wav_header.h"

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

SampleSettings benchSettings(int seconds) {
    SampleSettings s;
    s.SampleRate = 44100;
    s.Channels = 2;
    s.BitsPerSample = 16;
    s.Duration = seconds;
    s.HarmonicCount = 10;
    for (int i = 0; i < 10; ++i)
        s.Harmonics[static_cast<std::size_t>(i)] = {110 + 137 * i, 9, 31 * i % 360, 1};
    return s;
}

// A full-height envelope that keeps changing: a slow swell with a faster ripple.
EnvelopeNodes benchNodes() {
    EnvelopeNodes nodes;
    for (int k = 0; k < kPictureColumns; ++k) {
        const double level = 0.5 + 0.35 * std::sin(k * 0.05) + 0.15 * std::sin(k * 0.9);
        nodes.set(k, static_cast<std::int16_t>(std::lround(level * 32767)));
    }
    return nodes;
}

double renderPlain(const std::string& path, const SampleSettings& s, const SoundPlan& plan, const EnvelopeNodes& nodes) {
    const auto start = std::chrono::steady_clock::now();
    SafeFileWriter file(path);
    const auto header = wav_header(plan);
    file.write(header.data(), header.size());
    ReferenceSynthesizer(s, plan, nodes).run([&file](const std::uint8_t* d, std::size_t n) { file.write(d, n); });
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
bool renderEngine(const std::string& path, const SampleSettings& s, const SoundPlan& plan, const EnvelopeNodes& nodes,
                  double& seconds, long& peakKiB) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        write_wav_file(path, s, plan, nodes);
        ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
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
        if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
            return false;
    }
    return fa.eof() && fb.eof();
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 1521;
    if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0)
        seconds = std::atoi(argv[2]);
    const SampleSettings s = benchSettings(seconds);
    const auto plan = plan_sound(s);
    if (!plan) {
        std::fprintf(stderr, "the bench settings make no sound\n");
        return 2;
    }
    const EnvelopeNodes nodes = benchNodes();
    const std::uint64_t fileBytes = kWavHeaderSize + plan->dataSize;
    std::printf("sound: %d s, 16-bit stereo, 44100 Hz, 10 rows: %llu bytes\n", seconds,
                static_cast<unsigned long long>(fileBytes));

    double engine = 0;
    long peakKiB = 0;
    if (!renderEngine("bench-engine.wav", s, *plan, nodes, engine, peakKiB)) {
        std::fprintf(stderr, "the engine failed\n");
        return 1;
    }
    const double plain = renderPlain("bench-plain.wav", s, *plan, nodes);
    const double write = writeOnly("bench-write.bin", fileBytes);
    const bool same = sameFiles("bench-engine.wav", "bench-plain.wav");
    std::remove("bench-engine.wav");
    std::remove("bench-plain.wav");
    std::remove("bench-write.bin");

    std::printf("engine       %8.3f s   (peak memory %.1f MiB)\n", engine, peakKiB / 1024.0);
    std::printf("plain loop   %8.3f s\n", plain);
    std::printf("write alone  %8.3f s\n", write);
    std::printf("plain / engine  %6.1f x   (goal: at least 10)\n", plain / engine);
    std::printf("engine / write  %6.2f x   (goal: at most 3)\n", engine / write);
    std::printf("outputs %s\n", same ? "identical" : "DIFFER");
    return same ? 0 : 1;
}

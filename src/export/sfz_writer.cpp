/*
 * Produces the two halves of an SFZ instrument: the text that maps keys to sample files, and the
 * WAV files it refers to. The release time stands once in the group and applies to the regions
 * after it, while loop settings are written per region.
 */
#include "export/sfz_writer.h"

#include "export/loop_chunks.h"
#include "synth/wav_file.h"

#include <cstdio>

namespace ondulo {

std::string sfz_text(const std::vector<SfzRegion>& regions) {
    std::string text = std::string("// Made by Ondulo ") + ONDULO_VERSION + "\n";
    char release[32];
    std::snprintf(release, sizeof release, "%g", InstrumentSound::kReleaseSeconds);
    text += std::string("<group>\namp_veltrack=100\nampeg_release=") + release + "\n";
    for (const SfzRegion& region : regions) {
        // The region only points at its sound, which must be set and still alive here.
        const InstrumentSound& sound = *region.sound;
        text += "\n// " + sound.name + "\n<region>\nsample=" + region.sampleFile + "\n";
        text += "lokey=" + std::to_string(region.lowKey) +
                " hikey=" + std::to_string(region.highKey) +
                " pitch_keycenter=" + std::to_string(region.keyCenter) + "\n";
        if (sound.loop)
            text += "loop_mode=loop_continuous loop_start=0 loop_end=" +
                    std::to_string(std::max<std::int64_t>(sound.sound.frames() - 1, 0)) + "\n";
        else
            text += "loop_mode=no_loop\n";
    }
    return text;
}

std::vector<std::pair<int, int>> key_ranges(int count) {
    std::vector<std::pair<int, int>> ranges;
    // Each range ends one key before the next begins, leaving no gap: three sounds get 0-41, 42-84
    // and 85-127.
    for (int i = 0; i < count; ++i)
        ranges.emplace_back(128 * i / count, 128 * (i + 1) / count - 1);
    return ranges;
}

void write_instrument_wav(const std::string& path, const InstrumentSound& sound) {
    const SampleBuffer samples = sound.sound.widened();
    write_wav_file(path, samples, {}, nullptr,
                   sound.loop
                       ? loop_chunks(samples.plan().sampleRate, samples.frames(), sound.rootKey)
                       : std::string());
}

} // namespace ondulo

/*
 * Streams a sound to disk as header, samples and ending, in that order, through a SafeFileWriter
 * that is committed last. An exception on the way skips the commit.
 */
#include "synth/wav_file.h"

#include "fileio/safe_file_writer.h"
#include "synth/wav_header.h"

#include <stdexcept>

namespace ondulo {

std::string wav_trailer(const SoundPlan& plan, const std::string& trailer) {
    // Without a trailer, data of odd size ends unpadded.
    if (trailer.empty())
        return {};
    if (plan.dataSize + riff_pad(plan.dataSize) + trailer.size() > kMaxDataSize)
        throw std::length_error("the sound is too large for a WAV file with its loop");
    return std::string(riff_pad(plan.dataSize), '\0') + trailer;
}

std::int64_t write_wav_file(const std::string& path, const SampleStream& source,
                            const NodeProgress& progress, SampleStats* stats,
                            const std::string& trailer) {
    // Built before the file is opened, so a sound that is too large throws first.
    const std::string end = wav_trailer(source.plan(), trailer);
    SafeFileWriter file(path);
    // Takes the trailer's size without the pad byte, which wav_header adds itself.
    const auto header = wav_header(source.plan(), trailer.size());
    file.write(header.data(), header.size());
    const std::int64_t frames =
        source.run([&file](const std::uint8_t* data, std::size_t size) { file.write(data, size); },
                   progress, stats);
    file.write(end.data(), end.size());
    file.commit();
    return frames;
}

} // namespace ondulo

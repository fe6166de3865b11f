#include "synth/wav_file.h"

#include "fileio/safe_file_writer.h"
#include "synth/wav_header.h"

namespace ondulo {

std::int64_t write_wav_file(const std::string& path, const Synthesizer& source,
                            const NodeProgress& progress, SampleStats* stats) {
    SafeFileWriter file(path);
    const auto header = wav_header(source.plan());
    file.write(header.data(), header.size());
    const std::int64_t frames =
        source.run([&file](const std::uint8_t* data, std::size_t size) { file.write(data, size); },
                   progress, stats);
    file.commit();
    return frames;
}

} // namespace ondulo

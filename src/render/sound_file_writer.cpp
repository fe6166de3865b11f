#include "render/sound_file_writer.h"

#include "fileio/file_error.h"
#include "fileio/safe_file_writer.h"
#include "synth/synthesizer.h"
#include "synth/wav_file.h"

#include <cerrno>
#include <memory>
#include <sndfile.h>
#include <stdexcept>

namespace ondulo {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

std::int64_t write_sound_file(const std::string& path, const SoundFormat& format,
                              const Synthesizer& source, const NodeProgress& progress,
                              SampleStats* stats) {
    if (format.major == 0)
        return write_wav_file(path, source, progress, stats);
    const SoundPlan& plan = source.plan();
    if (!format.takesRate(plan.sampleRate))
        throw std::runtime_error(std::string(format.name) + " takes only the rates " +
                                 format.rateList() + " Hz, not " + std::to_string(plan.sampleRate) +
                                 " Hz");

    SF_INFO info{};
    info.samplerate = plan.sampleRate;
    info.channels = plan.channels;
    const int pcm = plan.bytesPerSample() == 1 ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_16;
    info.format = format.major | (format.subtype != 0 ? format.subtype : pcm);
    if (sf_format_check(&info) == SF_FALSE)
        throw std::runtime_error(std::string(format.name) + " cannot hold " +
                                 std::to_string(plan.channels) + " channels at " +
                                 std::to_string(plan.sampleRate) + " Hz");

    SafeFileWriter file(path);
    std::unique_ptr<SNDFILE, SndfileCloser> out(
        sf_open_fd(file.descriptor(), SFM_WRITE, &info, SF_FALSE));
    if (!out)
        throw std::runtime_error(std::string(format.name) + ": " + sf_strerror(nullptr));

    // 32-bit samples: libsndfile scales them back exactly for the lossless formats; its MP3
    // encoder distorts stereo fed as 16-bit frames, and is clean fed these.
    const std::int64_t frames = source.runWide(
        [&](const std::int32_t* samples, std::size_t count) {
            const auto blockFrames =
                static_cast<sf_count_t>(count / static_cast<std::size_t>(plan.channels));
            if (sf_writef_int(out.get(), samples, blockFrames) != blockFrames)
                throw FileError::fromErrno(errno != 0 ? errno : EIO, path);
        },
        progress, stats);
    // Closing writes the format's last blocks and fixes its header.
    if (sf_close(out.release()) != 0)
        throw FileError::fromErrno(EIO, path);
    file.commit();
    return frames;
}

} // namespace ondulo

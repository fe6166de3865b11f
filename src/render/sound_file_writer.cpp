#include "render/sound_file_writer.h"

#include "fileio/file_error.h"
#include "fileio/safe_file_writer.h"
#include "synth/synthesizer.h"
#include "synth/wav_file.h"
#include "synth/wav_header.h"

#include <cerrno>
#include <memory>
#include <sndfile.h>
#include <stdexcept>
#include <unistd.h>

namespace ondulo {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

constexpr const char* kOutputName = "standard output";

// All of `size` bytes to standard output, or FileError.
void writeOut(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = ::write(STDOUT_FILENO, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw FileError::fromErrno(done < 0 ? errno : EIO, kOutputName);
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
}

// The WAV file Start writes, whose size the header gives before the first sample.
std::int64_t writeWavOut(const Synthesizer& source, const NodeProgress& progress,
                         SampleStats* stats) {
    const auto header = wav_header(source.plan());
    writeOut(header.data(), header.size());
    return source.run([](const std::uint8_t* data, std::size_t size) { writeOut(data, size); },
                      progress, stats);
}

void setDouble(SNDFILE* file, int command, double value, const SoundFormat& format,
               const char* what) {
    if (sf_command(file, command, &value, sizeof value) != SF_TRUE)
        throw std::runtime_error(std::string(format.name) + " does not take this " + what);
}

void setTags(SNDFILE* file, const EncodeOptions& options) {
    const std::string software = std::string("Ondulo ") + ONDULO_VERSION;
    sf_set_string(file, SF_STR_SOFTWARE, software.c_str());
    if (!options.title.empty())
        sf_set_string(file, SF_STR_TITLE, options.title.c_str());
    if (!options.artist.empty())
        sf_set_string(file, SF_STR_ARTIST, options.artist.c_str());
    if (!options.comment.empty())
        sf_set_string(file, SF_STR_COMMENT, options.comment.c_str());
}

} // namespace

std::int64_t write_sound_file(const std::string& path, const SoundFormat& format,
                              const Synthesizer& source, const EncodeOptions& options,
                              const NodeProgress& progress, SampleStats* stats) {
    const bool toOutput = path == kStandardOutput;
    if (format.major == 0)
        return toOutput ? writeWavOut(source, progress, stats)
                        : write_wav_file(path, source, progress, stats);
    const SoundPlan& plan = source.plan();
    if (!format.takesRate(plan.sampleRate))
        throw std::runtime_error(format.rateRefusal(plan.sampleRate));

    SF_INFO info{};
    info.samplerate = plan.sampleRate;
    info.channels = plan.channels;
    const int pcm = plan.bytesPerSample() == 1 ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_16;
    info.format = format.major | (format.subtype != 0 ? format.subtype : pcm);
    if (sf_format_check(&info) == SF_FALSE)
        throw std::runtime_error(std::string(format.name) + " cannot hold " +
                                 std::to_string(plan.channels) + " channels at " +
                                 std::to_string(plan.sampleRate) + " Hz");

    std::optional<SafeFileWriter> file;
    if (!toOutput)
        file.emplace(path);
    const std::string name = toOutput ? kOutputName : path;
    std::unique_ptr<SNDFILE, SndfileCloser> out(
        sf_open_fd(toOutput ? STDOUT_FILENO : file->descriptor(), SFM_WRITE, &info, SF_FALSE));
    if (!out)
        throw std::runtime_error(std::string(format.name) + ": " + sf_strerror(nullptr));
    if (options.quality)
        setDouble(out.get(), SFC_SET_VBR_ENCODING_QUALITY, *options.quality / 10.0, format,
                  "quality");
    if (options.compression)
        setDouble(out.get(), SFC_SET_COMPRESSION_LEVEL, *options.compression / 8.0, format,
                  "compression level");
    setTags(out.get(), options);

    // 32-bit samples: libsndfile scales them back exactly for the lossless formats; its MP3
    // encoder distorts stereo fed as 16-bit frames, and is clean fed these.
    const std::int64_t frames = source.runWide(
        [&](const std::int32_t* samples, std::size_t count) {
            const auto blockFrames =
                static_cast<sf_count_t>(count / static_cast<std::size_t>(plan.channels));
            if (sf_writef_int(out.get(), samples, blockFrames) != blockFrames)
                throw FileError::fromErrno(errno != 0 ? errno : EIO, name);
        },
        progress, stats);
    // Closing writes the format's last blocks and fixes its header.
    if (sf_close(out.release()) != 0)
        throw FileError::fromErrno(EIO, name);
    if (file)
        file->commit();
    return frames;
}

} // namespace ondulo

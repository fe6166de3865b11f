#include "render/sound_file_writer.h"

#include "fileio/file_error.h"
#include "fileio/safe_file_writer.h"
#include "render/aiff_frame_count.h"
#include "render/descriptor_io.h"
#include "render/empty_flac.h"
#include "render/sound_tags.h"
#include "synth/wav_file.h"
#include "synth/wav_header.h"

#include <cerrno>
#include <memory>
#include <sndfile.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace ondulo {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

constexpr const char* kOutputName = "standard output";

// All of `size` bytes to `fd`, or FileError naming `name`.
void writeAll(int fd, const void* data, std::size_t size, const std::string& name) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = ::write(fd, bytes, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw FileError::fromErrno(done < 0 ? errno : ENOSPC, name);
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
}

// The WAV file Start writes, whose size the header gives before the first sample.
std::int64_t writeWavOut(const SampleStream& source, const NodeProgress& progress,
                         SampleStats* stats, const std::string& trailer) {
    const std::string end = wav_trailer(source.plan(), trailer);
    const auto header = wav_header(source.plan(), trailer.size());
    writeAll(STDOUT_FILENO, header.data(), header.size(), kOutputName);
    const std::int64_t frames =
        source.run([](const std::uint8_t* data,
                      std::size_t size) { writeAll(STDOUT_FILENO, data, size, kOutputName); },
                   progress, stats);
    writeAll(STDOUT_FILENO, end.data(), end.size(), kOutputName);
    return frames;
}

// A VBR quality 0..10 as libsndfile takes it, 0..1. Its MP3 encoder refuses 0 itself (LAME's
// scale ends just short of it), so MP3's lowest is the smallest step above.
double vbrQuality(int quality, const SoundFormat& format) {
    constexpr double kLowestMp3 = 0.001;
    const double value = quality / 10.0;
    return format.major == SF_FORMAT_MPEG && value < kLowestMp3 ? kLowestMp3 : value;
}

void setDouble(SNDFILE* file, int command, double value, const SoundFormat& format,
               const char* what) {
    if (sf_command(file, command, &value, sizeof value) != SF_TRUE)
        throw std::runtime_error(std::string(format.name) + " does not take this " + what);
}

// libsndfile's own tags: only for Ogg written into a pipe, which TagLib cannot open again
// (Vorbis comments are UTF-8 in any case).
void setLibraryTags(SNDFILE* file, const EncodeOptions& options) {
    sf_set_string(file, SF_STR_SOFTWARE, software_tag().c_str());
    if (!options.title.empty())
        sf_set_string(file, SF_STR_TITLE, options.title.c_str());
    if (!options.artist.empty())
        sf_set_string(file, SF_STR_ARTIST, options.artist.c_str());
    if (!options.comment.empty())
        sf_set_string(file, SF_STR_COMMENT, options.comment.c_str());
}

bool isPipe(int fd) {
    return ::lseek(fd, 0, SEEK_CUR) < 0 && errno == ESPIPE;
}

// Whether the file on `fd` can be opened again by name to edit it (its tags): a regular file
// that the sound begins.
bool reopenable(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::lseek(fd, 0, SEEK_CUR) == 0;
}

} // namespace

std::int64_t write_sound_file(const std::string& path, const SoundFormat& format,
                              const SampleStream& source, const EncodeOptions& options,
                              const NodeProgress& progress, SampleStats* stats,
                              const std::string& wavTrailer) {
    const bool toOutput = path == kStandardOutput;
    if (format.major == 0)
        return toOutput ? writeWavOut(source, progress, stats, wavTrailer)
                        : write_wav_file(path, source, progress, stats, wavTrailer);
    const SoundPlan& plan = source.plan();
    if (!format.takesRate(plan.sampleRate))
        throw std::runtime_error(format.rateRefusal(plan.sampleRate));
    if (const std::string refusal = format.framesRefusal(plan.frames); !refusal.empty())
        throw std::runtime_error(refusal);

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
    const int fd = toOutput ? STDOUT_FILENO : file->descriptor();
    const std::string name = toOutput ? kOutputName : path;
    const bool editable = !toOutput || reopenable(fd);
    // An MP3 begins with its tag; the other formats are tagged once finished, where the
    // file can be opened again.
    if (format.major == SF_FORMAT_MPEG) {
        const std::string tag = id3v2_tag(options);
        writeAll(fd, tag.data(), tag.size(), name);
    }

    std::int64_t frames = 0;
    int failure = 0;
    std::int64_t base = 0;
    if (plan.frames == 0 && format.major == SF_FORMAT_FLAC) {
        const std::string stream =
            empty_flac_stream(plan.sampleRate, plan.channels, plan.bitsPerSample);
        writeAll(fd, stream.data(), stream.size(), name);
    } else {
        // Every write is checked where the descriptor can seek; a pipe (where libsndfile must
        // know it is one, so as never to go back) ends the program with SIGPIPE when its
        // reader goes, and otherwise fails in the writes the library reports.
        std::optional<DescriptorIo> io;
        if (!isPipe(fd))
            io.emplace(fd);
        std::unique_ptr<SNDFILE, SndfileCloser> out(
            io ? io->open(info) : sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE));
        if (!out)
            throw std::runtime_error(std::string(format.name) + ": " + sf_strerror(nullptr));
        const auto check = [&] {
            const int err = io ? io->error() : (sf_error(out.get()) != 0 ? EIO : 0);
            if (err != 0)
                throw FileError::fromErrno(err, name);
        };
        if (options.quality)
            setDouble(out.get(), SFC_SET_VBR_ENCODING_QUALITY, vbrQuality(*options.quality, format),
                      format, "quality");
        if (options.compression)
            setDouble(out.get(), SFC_SET_COMPRESSION_LEVEL, *options.compression / 8.0, format,
                      "compression level");
        if (!editable && format.major == SF_FORMAT_OGG)
            setLibraryTags(out.get(), options);

        // 32-bit samples: libsndfile scales them back exactly for the lossless formats; its
        // MP3 encoder distorts stereo fed as 16-bit frames, and is clean fed these.
        frames = source.runWide(
            [&](const std::int32_t* samples, std::size_t count) {
                const auto blockFrames =
                    static_cast<sf_count_t>(count / static_cast<std::size_t>(plan.channels));
                const bool whole = sf_writef_int(out.get(), samples, blockFrames) == blockFrames;
                check();
                if (!whole)
                    throw FileError::fromErrno(EIO, name);
            },
            progress, stats);
        // Closing writes the format's last blocks and fixes its header: its writes are
        // checked as every other.
        failure = sf_close(out.release());
        if (io) {
            base = io->base();
            if (io->error() != 0)
                failure = io->error();
        }
        if (failure != 0)
            throw FileError::fromErrno(failure > 0 && io ? failure : EIO, name);
    }
    if (editable && format.major == SF_FORMAT_AIFF)
        mend_aiff_frame_count(fd, base, frames, frames * plan.channels * plan.bytesPerSample());
    if (editable && format.major != SF_FORMAT_MPEG)
        write_tags("/proc/self/fd/" + std::to_string(fd), format, options);
    if (file)
        file->commit();
    return frames;
}

} // namespace ondulo

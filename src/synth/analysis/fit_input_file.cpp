#include "synth/analysis/fit_input_file.h"

#include "fileio/input_file.h"
#include "settings/sample_settings.h"
#include "synth/envelope_nodes.h"
#include "synth/sound_plan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ondulo {

namespace {

struct Closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

bool eightBit(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8;
}

// The frames a WAV file's data chunk says it holds, where it holds fewer (the file was cut
// short: the decoder reads what is there and says nothing); 0 otherwise.
std::int64_t promisedWavFrames(int fd, const SF_INFO& info) {
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV || info.frames <= 0)
        return 0;
    std::uint8_t head[4096];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    struct stat status {};
    if (got < 12 || ::fstat(fd, &status) != 0)
        return 0;
    const auto u32 = [&head](std::size_t at) {
        return static_cast<std::uint32_t>(head[at] | head[at + 1] << 8 | head[at + 2] << 16 |
                                          static_cast<std::uint32_t>(head[at + 3]) << 24);
    };
    for (std::size_t at = 12; at + 8 <= static_cast<std::size_t>(got);) {
        const std::uint32_t size = u32(at + 4);
        if (std::memcmp(head + at, "data", 4) == 0) {
            const std::int64_t there = status.st_size - static_cast<std::int64_t>(at + 8);
            // 0xFFFFFFFF: a stream's header, written before its length was known.
            if (size == 0xFFFFFFFFu || there <= 0 || size <= there)
                return 0;
            return info.frames * static_cast<std::int64_t>(size) / there;
        }
        at += 8 + size + (size & 1);
    }
    return 0;
}

} // namespace

FitInput read_fit_input(const std::string& path) {
    using Reason = FitInputError::Reason;
    // The descriptor the decoder reads, closed after it.
    const FileDescriptor descriptor{open_input_file(path)};
    const int fd = descriptor.fd;
    if (fd < 0)
        throw FitInputError(Reason::Unopened, errno);
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, Closer> file(sf_open_fd(fd, SFM_READ, &info, SF_FALSE));
    if (!file)
        throw FitInputError(Reason::NotSound, 0, sf_strerror(nullptr));
    FitInput input;
    input.rate = info.samplerate;
    input.channels = info.channels >= 2 ? 2 : 1;
    input.bits = eightBit(info.format) ? 8 : 16;
    SampleSettings settings;
    settings.SampleRate = info.samplerate;
    settings.Channels = input.channels;
    settings.BitsPerSample = input.bits;
    settings.Duration = 1;
    const std::optional<SoundPlan> plan = plan_sound(settings);
    if (info.samplerate <= 0 || !plan || plan->samplesPerNode < 1)
        throw FitInputError(Reason::RateUnheld, info.samplerate);
    // A length the file does not know (a stream) is counted while reading.
    const bool known = info.frames > 0 && info.frames < SF_COUNT_MAX;
    if (known && info.frames > kLongestFitFrames)
        throw FitInputError(Reason::TooLong, info.frames);
    if (known)
        input.samples.reserve(static_cast<std::size_t>(info.frames));

    const double scale = input.bits == 8 ? 128.0 : 32768.0;
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<double> block(4096 * channels);
    for (;;) {
        const sf_count_t read = sf_readf_double(file.get(), block.data(), 4096);
        if (read <= 0)
            break;
        for (sf_count_t f = 0; f < read; ++f) {
            double sum = 0;
            for (std::size_t c = 0; c < channels; ++c)
                sum += block[static_cast<std::size_t>(f) * channels + c];
            // A float file may hold anything: a sample that is no number is no sound.
            if (!std::isfinite(sum))
                throw FitInputError(Reason::NotFinite,
                                    static_cast<std::int64_t>(input.samples.size()));
            input.samples.push_back(sum / static_cast<double>(channels) * scale);
        }
        if (input.samples.size() > static_cast<std::size_t>(kLongestFitFrames))
            throw FitInputError(Reason::TooLong, static_cast<std::int64_t>(input.samples.size()));
    }
    if (input.samples.empty())
        throw FitInputError(Reason::NoFrames, 0);
    input.promisedFrames = promisedWavFrames(fd, info);
    // Beyond what a 16-bit sample holds (a float file): fitted as loud as full scale.
    double peak = 0;
    for (const double v : input.samples)
        peak = std::max(peak, std::abs(v));
    if (peak > scale) {
        const double gain = (scale - 1) / peak;
        for (double& v : input.samples)
            v *= gain;
        input.gainDb = 20 * std::log10(gain);
    }
    if (input.samples.size() < static_cast<std::size_t>(kPictureColumns))
        throw FitInputError(Reason::TooShort, static_cast<std::int64_t>(input.samples.size()));
    return input;
}

} // namespace ondulo

#include "synth/analysis/fit_input_file.h"

#include "settings/sample_settings.h"
#include "synth/envelope_nodes.h"
#include "synth/sound_plan.h"

#include <memory>
#include <sndfile.h>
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

} // namespace

FitInput read_fit_input(const std::string& path) {
    using Reason = FitInputError::Reason;
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, Closer> file(sf_open(path.c_str(), SFM_READ, &info));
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
    if (known && info.frames > std::int64_t{kLongestFitSeconds} * info.samplerate)
        throw FitInputError(Reason::TooLong, info.frames / info.samplerate);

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
            input.samples.push_back(sum / static_cast<double>(channels) * scale);
        }
        if (input.samples.size() >
            static_cast<std::size_t>(kLongestFitSeconds) * static_cast<std::size_t>(input.rate))
            throw FitInputError(Reason::TooLong,
                                static_cast<std::int64_t>(input.samples.size()) / input.rate);
    }
    if (input.samples.empty())
        throw FitInputError(Reason::NoFrames, 0);
    if (input.samples.size() < static_cast<std::size_t>(kPictureColumns))
        throw FitInputError(Reason::TooShort, static_cast<std::int64_t>(input.samples.size()));
    return input;
}

} // namespace ondulo

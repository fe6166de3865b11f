/*
 * Measures a sound with libebur128 and finds the single gain that brings it to a wanted level. A
 * meter takes interleaved 16-bit blocks and gives its figures once they are in. `scale_to`
 * measures a whole buffer that way, turns the distance to the target into a factor and leaves the
 * multiplication to `SampleBuffer::scaled`. Levels are in decibels, minus infinity standing for
 * silence, and a target that cannot be met comes back as a sentence, not an exception.
 */
#include "export/loudness.h"

#include <cmath>
#include <cstdio>
#include <ebur128.h>
#include <limits>
#include <stdexcept>
#include <utility>

namespace ondulo {

namespace {

// An amplitude ratio of 1 gives 0 dB and 0.5 about -6.02 dB.
double decibels(double ratio) {
    return ratio > 0 ? 20 * std::log10(ratio) : -std::numeric_limits<double>::infinity();
}

std::string figure(double value, const char* unit) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f %s", value, unit);
    return text;
}

// The highest of every channel's peak, by `query` (sample or true peak).
double channelPeak(ebur128_state* meter, int channels,
                   int (*query)(ebur128_state*, unsigned, double*)) {
    double peak = 0;
    for (int c = 0; c < channels; ++c) {
        double value = 0;
        if (query(meter, static_cast<unsigned>(c), &value) == EBUR128_SUCCESS)
            peak = std::max(peak, value);
    }
    return peak;
}

} // namespace

struct LoudnessMeter::State {
    ebur128_state* meter = nullptr;
};

LoudnessMeter::LoudnessMeter(std::int32_t sampleRate, int channels)
    : state_(new State), channels_(channels) {
    state_->meter = ebur128_init(static_cast<unsigned>(channels),
                                 static_cast<unsigned long>(std::max(sampleRate, 0)),
                                 EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    // The destructor does not run when a constructor throws, so the state is freed here first.
    if (state_->meter == nullptr) {
        delete state_;
        throw std::runtime_error("the loudness of a sound at " + std::to_string(sampleRate) +
                                 " Hz cannot be measured");
    }
}

LoudnessMeter::~LoudnessMeter() {
    ebur128_destroy(&state_->meter);
    delete state_;
}

void LoudnessMeter::add(const std::int16_t* samples, std::size_t frames) {
    if (frames > 0 && ebur128_add_frames_short(state_->meter, samples, frames) != EBUR128_SUCCESS)
        throw std::runtime_error("the loudness could not be measured");
}

Loudness LoudnessMeter::result() const {
    Loudness result;
    // The starting value already reads as silence, so a query that fails without writing, like any
    // non-finite answer, ends as minus infinity.
    double integrated = -HUGE_VAL;
    ebur128_loudness_global(state_->meter, &integrated);
    result.integrated =
        std::isfinite(integrated) ? integrated : -std::numeric_limits<double>::infinity();
    result.samplePeak = decibels(channelPeak(state_->meter, channels_, ebur128_sample_peak));
    result.truePeak = decibels(channelPeak(state_->meter, channels_, ebur128_true_peak));
    return result;
}

Loudness measure_loudness(const SampleBuffer& sound) {
    LoudnessMeter meter(sound.plan().sampleRate, sound.plan().channels);
    meter.add(sound.samples().data(), static_cast<std::size_t>(sound.frames()));
    return meter.result();
}

ScaledSound scale_to(SampleBuffer sound, const LoudnessTarget& target) {
    if (!target.any())
        return {std::move(sound), {}};
    const Loudness now = measure_loudness(sound);
    const double peakNow = target.truePeak ? now.truePeak : now.samplePeak;
    const char* peakUnit = target.truePeak ? "dBTP" : "dBFS";
    // With both targets set, the loudness decides the gain and the peak serves only as a ceiling.
    const double levelNow = target.loudness ? now.integrated : peakNow;
    if (!std::isfinite(levelNow))
        return {std::nullopt, target.loudness
                                  ? "the sound is silent (or shorter than the 0.4 s a loudness "
                                    "is measured over): it has no loudness to scale"
                                  : "the sound is silent: it has no peak to scale"};
    // From -20 LUFS to a target of -14 the gain is +6 dB, a factor of about 1.995, and a peak at
    // -3 moves to +3.
    const double gainDb = (target.loudness ? *target.loudness : *target.peak) - levelNow;
    // The slack of 0.05 dB is half the last digit `figure` prints: under a ceiling of -1.0 a peak
    // of -0.96 passes, while -0.94, printed as -0.9, is refused.
    if (target.loudness && target.peak && peakNow + gainDb > *target.peak + 0.05)
        return {std::nullopt, "a loudness of " + figure(*target.loudness, "LUFS") +
                                  " would bring the peak to " + figure(peakNow + gainDb, peakUnit) +
                                  ", above the " + figure(*target.peak, peakUnit) + " asked for"};
    // Clipping is judged on the stored samples, so the refusal below quotes the sample peak even
    // when the target is a true peak.
    std::optional<SampleBuffer> scaled = sound.scaled(std::pow(10.0, gainDb / 20));
    if (!scaled)
        return {std::nullopt,
                "the sound would clip: " +
                    (target.loudness ? "a loudness of " + figure(*target.loudness, "LUFS")
                                     : "a peak of " + figure(*target.peak, peakUnit)) +
                    " takes its sample peak to " + figure(now.samplePeak + gainDb, "dBFS") +
                    ", above full scale"};
    return {std::move(scaled), {}};
}

} // namespace ondulo

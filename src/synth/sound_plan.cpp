/*
 * Checks the settings one by one, stopping at the first refusal, then derives the frame counts and
 * the data size, which has a limit of its own. A duration of 0 is accepted and gives a plan
 * without frames.
 */
#include "synth/sound_plan.h"

#include "synth/envelope_nodes.h"

namespace ondulo {

namespace {

// Always returns nothing, so a failed check can record its reason and leave in one statement.
std::optional<SoundPlan> refuse(PlanRefusal* refusal, PlanRefusal::Reason reason,
                                std::int64_t value) {
    if (refusal != nullptr)
        *refusal = {reason, value};
    return std::nullopt;
}

} // namespace

std::optional<SoundPlan> plan_sound(const SampleSettings& s, PlanRefusal* refusal) {
    using Reason = PlanRefusal::Reason;
    if (s.BitsPerSample != 8 && s.BitsPerSample != 16)
        return refuse(refusal, Reason::Bits, s.BitsPerSample);
    if (s.Channels != 1 && s.Channels != 2)
        return refuse(refusal, Reason::Channels, s.Channels);
    if (s.SampleRate <= 0)
        return refuse(refusal, Reason::RateNotPositive, s.SampleRate);
    if (s.Duration < 0)
        return refuse(refusal, Reason::NegativeDuration, s.Duration);

    // The checks above make these factors positive, so the cast loses nothing and the product is
    // formed in 64 bits.
    if (std::uint64_t{static_cast<std::uint32_t>(s.SampleRate)} *
            (s.Channels * s.BitsPerSample / 8) >
        0xFFFFFFFFull)
        return refuse(refusal, Reason::RateTooHigh, s.SampleRate);

    SoundPlan plan;
    plan.sampleRate = s.SampleRate;
    plan.channels = s.Channels;
    plan.bitsPerSample = s.BitsPerSample;
    plan.totalSamples = std::int64_t{s.Duration} * s.SampleRate;
    // Division drops the remainder: one second at 8000 Hz gives 18 frames per node and 7938
    // frames.
    plan.samplesPerNode = plan.totalSamples / kPictureColumns;
    plan.frames = plan.samplesPerNode * kPictureColumns;
    plan.dataSize =
        static_cast<std::uint64_t>(plan.frames) * static_cast<std::uint64_t>(plan.blockAlign());
    if (plan.dataSize > kMaxDataSize)
        return refuse(refusal, Reason::TooLarge, static_cast<std::int64_t>(plan.dataSize));
    return plan;
}

} // namespace ondulo

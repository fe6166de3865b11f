/*
 * Holds a sound as interleaved 16-bit samples and plays it back as a stream. `capture` fills the
 * buffer from a source's wide output; `run` and `runWide` then replay it in blocks, as bytes in
 * the plan's width or as 32-bit values. The derived sounds, widened or scaled, are new buffers,
 * and the original stays unchanged. The plan must agree with the samples, since frame counts and
 * the output width are taken from it.
 */
#include "export/sample_buffer.h"

#include <algorithm>
#include <cmath>

namespace ondulo {

namespace {

// The samples handed to a sink at once.
constexpr std::size_t kBlockSamples = 1 << 15;

} // namespace

SampleBuffer SampleBuffer::capture(const SampleStream& source, const NodeProgress& progress) {
    SampleBuffer buffer;
    buffer.plan_ = source.plan();
    buffer.samples_.reserve(static_cast<std::size_t>(buffer.plan_.frames * buffer.plan_.channels));
    source.runWide(
        [&buffer](const std::int32_t* samples, std::size_t count) {
            // The upper half of a wide sample is the 16-bit value; `runWide` puts it back there,
            // so a captured buffer captured again keeps its samples.
            for (std::size_t i = 0; i < count; ++i)
                buffer.samples_.push_back(static_cast<std::int16_t>(samples[i] >> 16));
        },
        progress, &buffer.stats_);
    return buffer;
}

std::int64_t SampleBuffer::run(const SampleSink& sink, const NodeProgress& progress,
                               SampleStats* stats) const {
    if (progress)
        progress(0);
    const bool bytes = plan_.bytesPerSample() == 1;
    std::vector<std::uint8_t> block;
    for (std::size_t at = 0; at < samples_.size(); at += kBlockSamples) {
        const std::size_t end = std::min(samples_.size(), at + kBlockSamples);
        block.clear();
        for (std::size_t i = at; i < end; ++i) {
            const auto value = static_cast<std::uint16_t>(samples_[i]);
            if (bytes) {
                // Flipping the top bit turns signed into the unsigned form of 8-bit WAV: -32768
                // becomes 0, 0 becomes 128 and 32512 becomes 255.
                block.push_back(static_cast<std::uint8_t>((value >> 8) ^ 0x80));
            } else {
                block.push_back(static_cast<std::uint8_t>(value & 0xFF));
                block.push_back(static_cast<std::uint8_t>(value >> 8));
            }
        }
        sink(block.data(), block.size());
    }
    // The figures gathered at capture are added again, so a replay reports what the synthesis did.
    if (stats)
        stats->add(stats_);
    return plan_.frames;
}

std::int64_t SampleBuffer::runWide(const WideSampleSink& sink, const NodeProgress& progress,
                                   SampleStats* stats) const {
    if (progress)
        progress(0);
    std::vector<std::int32_t> block;
    // The block size is even, so mono and stereo blocks end on whole frames, as
    // `MeteredStream::runWide` needs when it divides by the channels.
    for (std::size_t at = 0; at < samples_.size(); at += kBlockSamples) {
        const std::size_t end = std::min(samples_.size(), at + kBlockSamples);
        block.assign(samples_.begin() + static_cast<std::ptrdiff_t>(at),
                     samples_.begin() + static_cast<std::ptrdiff_t>(end));
        // A multiplication, because shifting a negative number left is undefined before C++20.
        for (std::int32_t& sample : block)
            sample *= 1 << 16;
        sink(block.data(), block.size());
    }
    if (stats)
        stats->add(stats_);
    return plan_.frames;
}

std::vector<std::int16_t> SampleBuffer::channel(int index) const {
    std::vector<std::int16_t> out;
    out.reserve(static_cast<std::size_t>(plan_.frames));
    const auto channels = static_cast<std::size_t>(plan_.channels);
    for (std::size_t i = static_cast<std::size_t>(index); i < samples_.size(); i += channels)
        out.push_back(samples_[i]);
    return out;
}

SampleBuffer SampleBuffer::widened() const {
    SampleBuffer out = *this;
    // Only the plan changes: 8-bit sounds are already stored as multiples of 256, and the data now
    // takes two bytes a sample.
    out.plan_.bitsPerSample = 16;
    out.plan_.dataSize = static_cast<std::uint64_t>(samples_.size()) * 2;
    return out;
}

std::optional<SampleBuffer> SampleBuffer::scaled(double gain) const {
    // An 8-bit sample keeps its steps of 256: it is scaled and rounded as 8 bits.
    const int step = plan_.bytesPerSample() == 1 ? 256 : 1;
    // The limits are in steps: -128 to 127 for 8 bits, -32768 to 32767 for 16.
    const long lowest = -32768 / step;
    const long highest = 32767 / step;
    SampleBuffer out;
    out.plan_ = plan_;
    out.stats_ = stats_;
    out.samples_.reserve(samples_.size());
    for (const std::int16_t sample : samples_) {
        // An 8-bit sample stored as 25600 is 100 steps: a gain of 1.2 gives 120, stored as 30720,
        // while 1.3 gives 130 and refuses the whole sound.
        const long value = std::lround(static_cast<double>(sample) / step * gain);
        if (value < lowest || value > highest)
            return std::nullopt;
        out.samples_.push_back(static_cast<std::int16_t>(value * step));
    }
    return out;
}

} // namespace ondulo

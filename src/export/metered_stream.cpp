/*
 * Passes a source's samples on to the writer's sink and feeds a 16-bit copy of them to a loudness
 * meter on the way. The source is held by reference and must outlive the stream. `loudness()`
 * reads the meter that the latest run filled, so it is asked after the run.
 */
#include "export/metered_stream.h"

#include <vector>

namespace ondulo {

// A meter exists from the start, so `loudness()` has one to ask even before a run.
MeteredStream::MeteredStream(const SampleStream& source)
    : source_(source),
      meter_(std::make_unique<LoudnessMeter>(source.plan().sampleRate, source.plan().channels)) {}

MeteredStream::~MeteredStream() = default;

std::int64_t MeteredStream::run(const SampleSink& sink, const NodeProgress& progress,
                                SampleStats* stats) const {
    // A fresh meter per run keeps an earlier run's samples out of the figures.
    meter_ = std::make_unique<LoudnessMeter>(plan().sampleRate, plan().channels);
    const int width = plan().bytesPerSample();
    const auto channels = static_cast<std::size_t>(plan().channels);
    std::vector<std::int16_t> samples;
    std::vector<std::uint8_t> carry; // a frame's bytes cut by the end of a block
    return source_.run(
        [&](const std::uint8_t* data, std::size_t size) {
            // Blocks may end inside a frame: of 10 bytes of 16-bit stereo, 8 are measured and 2
            // wait for the next block.
            carry.insert(carry.end(), data, data + size);
            const std::size_t frameBytes = channels * static_cast<std::size_t>(width);
            const std::size_t whole = carry.size() / frameBytes * frameBytes;
            samples.clear();
            // 8-bit samples are unsigned around 128, so 0 becomes -32768 and 255 becomes 32512.
            for (std::size_t at = 0; at < whole; at += static_cast<std::size_t>(width))
                samples.push_back(width == 1
                                      ? static_cast<std::int16_t>((carry[at] - 128) * 256)
                                      : static_cast<std::int16_t>(carry[at] | carry[at + 1] << 8));
            meter_->add(samples.data(), samples.size() / channels);
            carry.erase(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(whole));
            sink(data, size);
        },
        progress, stats);
}

std::int64_t MeteredStream::runWide(const WideSampleSink& sink, const NodeProgress& progress,
                                    SampleStats* stats) const {
    meter_ = std::make_unique<LoudnessMeter>(plan().sampleRate, plan().channels);
    const auto channels = static_cast<std::size_t>(plan().channels);
    std::vector<std::int16_t> samples;
    return source_.runWide(
        [&](const std::int32_t* data, std::size_t count) {
            samples.resize(count);
            // Only the upper 16 bits are measured; the sink still gets the full width.
            for (std::size_t i = 0; i < count; ++i)
                samples[i] = static_cast<std::int16_t>(data[i] >> 16);
            meter_->add(samples.data(), count / channels);
            sink(data, count);
        },
        progress, stats);
}

Loudness MeteredStream::loudness() const {
    return meter_->result();
}

} // namespace ondulo

/*
 * Keeps recent output in a ring of atomics that one thread writes and another reads. Indexes count
 * frames since the start and are masked only on access, so an index stays meaningful until its
 * slot is reused. Writing fills the slots first and then raises the count; trace and peakPercent
 * use that count to tell which frames are still kept before they turn them into a picture and a
 * level.
 */
#include "synth/preview/preview_tap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ondulo {

namespace {

// Masking replaces the remainder because kFrames is a power of two: index 131072 lands in slot 0.
constexpr std::int64_t kMask = static_cast<std::int64_t>(PreviewTap::kFrames) - 1;

// One sample in 16-bit units: 8-bit samples are unsigned around 128.
int sampleOf(const std::uint8_t* at, int bits) {
    if (bits == 8)
        return (at[0] - 128) * 256;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

} // namespace

PreviewTap::PreviewTap()
    : samples_(std::make_unique<std::atomic<std::int16_t>[]>(kFrames)),
      frames_(std::make_unique<std::atomic<std::int64_t>[]>(kFrames)) {
    // Zero would name a sound's first frame, so unwritten slots get the mark for silence.
    for (std::size_t i = 0; i < kFrames; ++i)
        frames_[i].store(-1, std::memory_order_relaxed);
}

void PreviewTap::write(const std::uint8_t* bytes, std::size_t n, int channels, int bits,
                       std::int64_t frame, std::int64_t frames, bool loop) {
    const std::int64_t first = written_.load(std::memory_order_relaxed);
    const int width = bits / 8;
    for (std::size_t i = 0; i < n; ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += sampleOf(bytes + (i * static_cast<std::size_t>(channels) + c) * width, bits);
        // Frame 900 plus 150 in a sound of 1000 becomes frame 50 when looping, else -1.
        std::int64_t from = frame < 0 ? -1 : frame + static_cast<std::int64_t>(i);
        if (from >= frames)
            from = loop && frames > 0 ? from % frames : -1;
        const std::size_t slot =
            static_cast<std::size_t>((first + static_cast<std::int64_t>(i)) & kMask);
        samples_[slot].store(static_cast<std::int16_t>(sum / std::max(channels, 1)),
                             std::memory_order_relaxed);
        frames_[slot].store(from, std::memory_order_relaxed);
    }
    // Released last, so a reader that sees the new count also sees the samples it covers.
    written_.store(first + static_cast<std::int64_t>(n), std::memory_order_release);
}

std::int16_t PreviewTap::sampleAt(std::int64_t index) const {
    return samples_[static_cast<std::size_t>(index & kMask)].load(std::memory_order_relaxed);
}

std::int64_t PreviewTap::frameAt(std::int64_t index) const {
    return frames_[static_cast<std::size_t>(index & kMask)].load(std::memory_order_relaxed);
}

int PreviewTap::peakPercent(std::int64_t end, std::size_t n) const {
    const std::int64_t first = std::max<std::int64_t>(
        {end - static_cast<std::int64_t>(n), written() - static_cast<std::int64_t>(kFrames), 0});
    int peak = 0;
    for (std::int64_t i = first; i < end; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(sampleAt(i))));
    // Rounded up, so 0 means every sample was 0: magnitude 1 gives 1 and 32768 gives 100.
    return (peak * 100 + 32767) / 32768;
}

std::vector<std::int16_t> PreviewTap::trace(std::int64_t end, std::size_t span, double step,
                                            double phase) const {
    // Frames older than the oldest kept (less the frames being overwritten now) are gone.
    const std::int64_t oldest =
        std::max<std::int64_t>(0, written() - static_cast<std::int64_t>(kFrames) + 8192);
    end = std::clamp(end, oldest, written());
    std::int64_t begin = std::max(oldest, end - static_cast<std::int64_t>(span));
    // Back from there, at most a period, to the frame where the sine begins a period: its
    // angle (of SampleIndex, from 1) passes a multiple of 2pi.
    if (step > 0) {
        const auto period = static_cast<std::int64_t>(std::ceil(2 * std::numbers::pi / step));
        const auto turns = [&](std::int64_t frame) {
            return std::floor((step * static_cast<double>(frame + 1) + phase) /
                              (2 * std::numbers::pi));
        };
        // The bound keeps i - 1 at or after the oldest kept frame. With no period start found,
        // begin stays where it was; frames marked -1 have no phase and are passed over.
        for (std::int64_t i = begin; i > std::max(oldest, begin - period - 1); --i) {
            const std::int64_t frame = frameAt(i);
            const std::int64_t before = frameAt(i - 1);
            if (frame >= 0 && before >= 0 && turns(frame) != turns(before)) {
                begin = i;
                break;
            }
        }
    }
    std::vector<std::int16_t> points;
    // Counted from the moved begin, so the length stays span: with end 10000 and span 1000, a
    // begin moved to 8950 stops at 9950.
    const std::int64_t last = std::min(begin + static_cast<std::int64_t>(span), written());
    points.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, last - begin)));
    for (std::int64_t i = begin; i < last; ++i)
        points.push_back(sampleAt(i));
    return points;
}

} // namespace ondulo

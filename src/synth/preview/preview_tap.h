#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ondulo {

/// The frames the audio thread wrote last, for the scope and the peak meter on the window's
/// side: each frame's sample (the mean of its channels, in 16-bit units) and the frame of the
/// sound it came from. The audio thread writes without waiting or allocating; the window reads
/// whenever it likes. A frame overwritten while it is read only makes one point of a picture
/// wrong, so the frames themselves are relaxed atomics and only the count orders them.
class PreviewTap {
public:
    /// How many frames are kept: over a second at every rate.
    static constexpr std::size_t kFrames = std::size_t{1} << 17;

    PreviewTap();

    // The audio thread's side.

    /// Keeps `n` frames of `channels` channels of `bits`-bit samples from `bytes`, the first
    /// being frame `frame` of a sound of `frames` frames: later ones wrap to its start when
    /// `loop`, else are past its end. A negative `frame` marks silence with no sound.
    void write(const std::uint8_t* bytes, std::size_t n, int channels, int bits, std::int64_t frame,
               std::int64_t frames, bool loop);

    /// Forgets the frames written after the first `written` (fewer than kFrames ago): the
    /// next write goes in their place.
    void rewind(std::int64_t written) { written_.store(written, std::memory_order_release); }
    /// The frame of the sound that the frame written at `index` came from, -1 for silence.
    std::int64_t frameAt(std::int64_t index) const;

    // The window's side.

    /// How many frames were written since the start.
    std::int64_t written() const { return written_.load(std::memory_order_acquire); }
    /// The largest magnitude of the `n` frames before `end`, in per cent of full scale.
    int peakPercent(std::int64_t end, std::size_t n) const;
    /// The `span` frames a scope shows, ending no later than `end`: they begin where a sine of
    /// `step` radians a frame and start phase `phase` (the lowest row of the sound) begins a
    /// period, so that the trace stands still while the sound stays. Shorter when fewer are
    /// kept.
    std::vector<std::int16_t> trace(std::int64_t end, std::size_t span, double step,
                                    double phase) const;

private:
    std::int16_t sampleAt(std::int64_t index) const;

    std::unique_ptr<std::atomic<std::int16_t>[]> samples_;
    std::unique_ptr<std::atomic<std::int64_t>[]> frames_;
    std::atomic<std::int64_t> written_{0};
};

} // namespace ondulo

#pragma once

#include "synth/preview/handover.h"
#include "synth/preview/preview_generator.h"
#include "synth/preview/preview_sound.h"
#include "synth/preview/preview_tap.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace ondulo {

/// The sample format of an output stream.
struct PreviewFormat {
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int32_t bitsPerSample = 0;

    static PreviewFormat of(const SoundPlan& plan) {
        return {plan.sampleRate, plan.channels, plan.bitsPerSample};
    }
    int blockAlign() const { return channels * bitsPerSample / 8; }
    bool operator==(const PreviewFormat&) const = default;
};

/// The live preview between the window and the audio thread.
///
/// The window publishes a new description on every edit (`publish`); the audio thread asks for
/// the next frames (`fill`), which picks up the newest description at the start of the call,
/// goes on at the same frame position (a position beyond a shorter sound's end wraps to its
/// start), and cross-fades from the sound heard before over a few milliseconds, so that a
/// change never clicks. `fill` never waits, allocates or frees. What the audio thread reports
/// back (position, node, wrapped sums) are atomics the window reads.
class PreviewPlayer {
public:
    /// The cross-fade after a change, in milliseconds.
    static constexpr int kFadeMs = 5;

    // The window's side.

    /// Makes `sound` the one heard from the next block on; frees descriptions no longer heard.
    void publish(std::unique_ptr<const PreviewSound> sound);
    /// Whether the newest sound is played in a loop (the default) or once.
    void setLooping(bool loop) { looping_.store(loop); }
    /// Moves the playhead to frame `frame` of the newest sound at the next block.
    void seek(std::int64_t frame) { seekTo_.store(frame); }
    /// The frame under the playhead, and the picture's node there (0..440).
    std::int64_t position() const { return position_.load(); }
    std::int32_t node() const { return node_.load(); }
    /// Whether sums wrapped around since the last call.
    bool takeWrapped() { return wrapped_.exchange(false); }
    /// Whether a sound played once has reached its end.
    bool finished() const { return finished_.load(); }
    /// The frames written last, for a scope and a meter.
    const PreviewTap& tap() const { return tap_; }

    // The audio thread's side, or that of a thread the audio thread cannot run beside (the
    // output's lock keeps them apart).

    /// Writes `frames` frames of the newest sound at the playhead into `out`, which a stream
    /// of `format` plays. Silence, and false, while the newest sound has another format (the
    /// window then opens a stream of its format) or before the first publish.
    bool fill(std::uint8_t* out, std::size_t frames, const PreviewFormat& format);
    /// Takes back the last `frames` frames written (the output replaces them before they are
    /// heard): the next `fill` writes in their place, from the sound's frame that was written
    /// there, so that the newest sound and seek begin there. False, changing nothing, when
    /// they are more than a second's worth or none.
    bool unwrite(std::int64_t frames);

    /// The audio thread's hold slots: the sound heard now, the one heard before this block
    /// while the newest is taken, and the one fading out. A sound moves only upward through
    /// them (heard, then previous, then fading), as the handover's scan requires.
    static constexpr std::size_t kCurrent = 0;
    static constexpr std::size_t kPrevious = 1;
    static constexpr std::size_t kFading = 2;

private:
    Handover<PreviewSound, 3> handover_;
    PreviewGenerator generator_;
    PreviewTap tap_;
    // The audio thread's own state.
    const PreviewSound* heard_ = nullptr;
    PreviewGenerator::Fade fade_;
    std::int64_t playhead_ = 0;
    // Where in the tap the last seek and the last fade were taken up, for `unwrite`.
    std::int64_t seekIndex_ = -1;
    std::int64_t seekFrame_ = 0;
    std::int64_t fadeIndex_ = -1;
    // Shared with the window.
    std::atomic<bool> looping_{true};
    std::atomic<std::int64_t> seekTo_{-1};
    std::atomic<std::int64_t> position_{0};
    std::atomic<std::int32_t> node_{0};
    std::atomic<bool> wrapped_{false};
    std::atomic<bool> finished_{false};
};

} // namespace ondulo

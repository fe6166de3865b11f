#pragma once

#include "synth/preview/preview_sound.h"
#include "synth/sample_stats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ondulo {

/// Renders any stretch of a `PreviewSound` in real time: the file's sample bytes (the same
/// values Start writes, frame for frame) from any frame position, looping or once, with an
/// optional cross-fade from the sound heard before. `render` allocates nothing, takes no lock
/// and makes no system call, so the audio thread may call it.
class PreviewGenerator {
public:
    /// The most frames one call renders.
    static constexpr std::size_t kMaxFrames = 4096;

    /// A sound being faded out: heard fully at `done` = 0, gone at `done` = `length`.
    struct Fade {
        const PreviewSound* from = nullptr;
        std::int64_t done = 0;
        std::int64_t length = 0;
    };

    /// Allocates the working memory of every later call.
    PreviewGenerator();

    /// Writes `n` (at most kMaxFrames) frames of `sound` into `out`, in its sample format,
    /// starting at frame `position`, which moves on by `n`: past the last frame to the first
    /// when `loop`, else to the end, after which silence is written. While `fade` is under
    /// way (its sound has the same sample format), each frame is the faded-out sound and
    /// `sound` mixed by the fade's progress, which moves on too. With `stats`, adds what the
    /// sums of `sound` did. Returns how many frames of sound (not silence) were written.
    std::size_t render(const PreviewSound& sound, std::int64_t& position, bool loop,
                       std::uint8_t* out, std::size_t n, Fade* fade = nullptr,
                       SampleStats* stats = nullptr);

private:
    std::vector<double> envelope_;
    std::vector<std::uint32_t> sums_;
    std::vector<std::uint32_t> fadeSums_;
};

} // namespace ondulo

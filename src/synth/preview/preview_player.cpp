#include "synth/preview/preview_player.h"

#include <algorithm>
#include <cstring>

namespace ondulo {

void PreviewPlayer::publish(std::unique_ptr<const PreviewSound> sound) {
    handover_.publish(std::move(sound));
}

bool PreviewPlayer::fill(std::uint8_t* out, std::size_t frames, const PreviewFormat& format) {
    // What was heard stays held while the newest is taken: a fade may start from it.
    handover_.hold(kPrevious, heard_);
    const PreviewSound* newest = handover_.acquire(kCurrent);
    if (newest == nullptr || !(PreviewFormat::of(newest->plan) == format)) {
        // Nothing of the old stream's sound goes on into the new stream's.
        heard_ = nullptr;
        fade_ = {};
        handover_.release(kFading);
        handover_.release(kPrevious);
        std::memset(out, format.bitsPerSample == 8 ? 128 : 0,
                    frames * static_cast<std::size_t>(format.blockAlign()));
        tap_.write(out, frames, format.channels, format.bitsPerSample, -1, 0, false);
        return false;
    }
    if (newest != heard_) {
        // A change: fade from what was heard, when the stream's format stays.
        if (heard_ != nullptr && PreviewFormat::of(heard_->plan) == format) {
            handover_.hold(kFading, heard_);
            fade_ = {heard_, 0,
                     std::max<std::int64_t>(1, newest->plan.sampleRate * kFadeMs / 1000)};
            fadeIndex_ = tap_.written();
        } else {
            fade_ = {};
        }
        heard_ = newest;
        finished_.store(false);
    }
    if (const std::int64_t seek = seekTo_.exchange(-1); seek >= 0) {
        playhead_ = seek;
        seekIndex_ = tap_.written();
        seekFrame_ = seek;
        finished_.store(false);
    }
    const bool loop = looping_.load();
    // A playhead beyond the sound's end (it became shorter) goes back to its start.
    if (loop && playhead_ >= newest->plan.frames)
        playhead_ = 0;
    SampleStats stats;
    while (frames > 0) {
        const std::size_t n = std::min(frames, PreviewGenerator::kMaxFrames);
        const std::int64_t from = playhead_;
        const std::size_t sounded =
            generator_.render(*newest, playhead_, loop, out, n, &fade_, &stats);
        if (sounded < n)
            finished_.store(true);
        tap_.write(out, n, format.channels, format.bitsPerSample, from, newest->plan.frames, loop);
        out += n * static_cast<std::size_t>(newest->plan.blockAlign());
        frames -= n;
    }
    if (fade_.from != nullptr && fade_.done >= fade_.length) {
        fade_ = {};
        handover_.release(kFading);
    }
    handover_.release(kPrevious);
    if (stats.wrapped > 0)
        wrapped_.store(true);
    position_.store(playhead_);
    const std::int64_t total = newest->plan.frames;
    node_.store(total > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(playhead_, total - 1) *
                                                      kPictureColumns / total)
                          : 0);
    return true;
}

bool PreviewPlayer::unwrite(std::int64_t frames) {
    if (frames <= 0 || frames > static_cast<std::int64_t>(PreviewTap::kFrames) / 2)
        return false;
    const std::int64_t back = tap_.written() - frames;
    if (back < 0)
        return false;
    const std::int64_t frame = tap_.frameAt(back);
    // Silence was written there: past the end of a sound played once, or with no sound.
    playhead_ = frame >= 0 ? frame : heard_ != nullptr ? heard_->plan.frames : 0;
    // A seek or a change taken up in the frames taken back begins again where they begin.
    if (seekIndex_ >= back) {
        playhead_ = seekFrame_;
        finished_.store(false);
    }
    if (fadeIndex_ >= back && fade_.from != nullptr)
        fade_.done = 0;
    tap_.rewind(back);
    return true;
}

} // namespace ondulo

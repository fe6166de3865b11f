#pragma once

#include <cstdint>
#include <optional>

namespace ondulo {

/// Which frame of a stream is heard when, smoothed over the stream's readings: each reading
/// (frame `frame` heard at `us` on the monotonic clock) moves the line a little towards it, so
/// that one late or early reading does not move a note; a reading far from the line (the stream
/// ran dry, the computer stalled, the server skipped) starts it anew. Between readings, and
/// when a device cannot tell, the line goes on at the stream's rate. Plain data: the audio side
/// may keep it.
class StreamTimeline {
public:
    /// How far a reading may be from the line, in milliseconds, and still only nudge it.
    static constexpr int kJumpMs = 15;
    /// The part of the way to each reading that the line moves.
    static constexpr double kPull = 1.0 / 8;

    /// A stream at `rate` frames a second, of which nothing is known yet.
    void reset(std::int64_t rate) {
        rate_ = rate;
        known_ = false;
    }
    bool known() const { return known_; }

    /// Frame `frame` was heard at `us`.
    void read(std::int64_t us, std::int64_t frame) {
        const double reading = static_cast<double>(frame);
        if (known_) {
            const double predicted = at(us);
            const double off = reading - predicted;
            if (off < jumpFrames() && off > -jumpFrames()) {
                anchorUs_ = us;
                anchorFrame_ = predicted + off * kPull;
                return;
            }
        }
        known_ = true;
        anchorUs_ = us;
        anchorFrame_ = reading;
    }

    /// The frame heard at `us`, when the line is known.
    std::optional<std::int64_t> frameAt(std::int64_t us) const {
        if (!known_)
            return std::nullopt;
        return static_cast<std::int64_t>(at(us) + 0.5);
    }

private:
    double at(std::int64_t us) const {
        return anchorFrame_ +
               static_cast<double>(us - anchorUs_) * static_cast<double>(rate_) / 1e6;
    }
    double jumpFrames() const { return static_cast<double>(rate_) * kJumpMs / 1000; }

    std::int64_t rate_ = 44100;
    bool known_ = false;
    std::int64_t anchorUs_ = 0;
    double anchorFrame_ = 0;
};

} // namespace ondulo

#pragma once

#include <algorithm>
#include <cstdint>

namespace ondulo {

/// How often a stream may rewind. A rewind renders again everything buffered after the frame
/// being played, so each costs as much as the buffer's length of sound: the frames rewound are
/// paid from a budget that fills at the stream's own rate (rewinds may at most double what is
/// rendered, over time) up to half a second's worth, and rewinds are at least a request apart.
/// While the budget is spent, what was told is taken up with the frames rendered next, heard
/// later rather than the stream running dry. Plain data: the audio thread keeps it.
class RewindPacing {
public:
    /// At `rate` frames a second, rewinds at least `gapUs` apart.
    RewindPacing(std::int64_t rate, std::int64_t gapUs)
        : rate_(rate), gapUs_(gapUs), budget_(capacity()) {}

    /// Whether a rewind may be done at `nowUs` (the monotonic clock, in microseconds).
    bool allows(std::int64_t nowUs) {
        if (started_) {
            budget_ = std::min(capacity(), budget_ + (nowUs - lastUs_) * rate_ / 1'000'000);
            lastUs_ = nowUs;
        } else {
            started_ = true;
            lastUs_ = nowUs;
        }
        return budget_ > 0 && (!rewound_ || nowUs - rewindUs_ >= gapUs_);
    }
    /// A rewind at `nowUs` went back `frames` frames.
    void rewound(std::int64_t nowUs, std::int64_t frames) {
        rewound_ = true;
        rewindUs_ = nowUs;
        budget_ -= frames;
    }

private:
    std::int64_t capacity() const { return rate_ / 2; }

    std::int64_t rate_;
    std::int64_t gapUs_;
    std::int64_t budget_;
    bool started_ = false;
    bool rewound_ = false;
    std::int64_t lastUs_ = 0;
    std::int64_t rewindUs_ = 0;
};

} // namespace ondulo

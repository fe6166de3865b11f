#pragma once

#include <algorithm>
#include <cstdint>

namespace ondulo {

/// The largest value noted over the last one to two windows of time, in two buckets: nothing
/// allocated, nothing waited for, so the audio thread keeps it.
class RecentMaximum {
public:
    explicit RecentMaximum(std::int64_t window) : window_(window) {}

    void note(std::int64_t value, std::int64_t now) {
        roll(now);
        current_ = std::max(current_, value);
    }
    std::int64_t value(std::int64_t now) {
        roll(now);
        return std::max(current_, previous_);
    }
    void clear() { current_ = previous_ = 0; }

private:
    void roll(std::int64_t now) {
        if (now - start_ < window_)
            return;
        previous_ = now - start_ < 2 * window_ ? current_ : 0;
        current_ = 0;
        start_ = now;
    }

    std::int64_t window_;
    std::int64_t start_ = 0;
    std::int64_t current_ = 0;
    std::int64_t previous_ = 0;
};

} // namespace ondulo

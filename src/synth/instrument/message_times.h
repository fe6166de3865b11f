#pragma once

#include <cstdint>

namespace ondulo {

/// When each message of one MIDI source was sent, from the MIDI library's time since the
/// source's previous message: a burst that arrives at once (a JACK period's worth, or a
/// sequencer's block) keeps the spacing it was sent with, rather than all taking the moment
/// it arrived. A time that would lie after its arrival, or more than kWindowUs before it (the
/// first message, a gap, a clock that drifted), is its arrival: no message is placed in the
/// future, nor far in the past.
class MessageTimes {
public:
    static constexpr std::int64_t kWindowUs = 20'000;

    /// The moment, on the monotonic clock in microseconds, of a message that arrived at
    /// `arrivedUs`, `sinceLast` seconds after the one before it by the library's clock.
    std::int64_t stamp(double sinceLast, std::int64_t arrivedUs) {
        std::int64_t at = arrivedUs;
        if (known_ && sinceLast >= 0) {
            const auto spaced = last_ + static_cast<std::int64_t>(sinceLast * 1e6 + 0.5);
            if (spaced <= arrivedUs && spaced >= arrivedUs - kWindowUs)
                at = spaced;
        }
        known_ = true;
        last_ = at;
        return at;
    }

private:
    bool known_ = false;
    std::int64_t last_ = 0;
};

} // namespace ondulo

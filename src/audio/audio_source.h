#pragma once

#include "audio/audio_format.h"

#include <cstddef>
#include <cstdint>

namespace ondulo {

/// Where a stream is in time when it rewinds: at `atUs` on the monotonic clock
/// (`steady_clock`, `pa_rtclock_now`), the last `unheard` frames the source rendered were not
/// heard yet, and every frame is heard 1/rate seconds after the one before it.
struct StreamClock {
    std::int64_t atUs = 0;
    std::int64_t unheard = -1; ///< -1: the device does not know
    bool known() const { return unheard >= 0; }
};

/// What a stream plays, called on the device's audio thread only (never two calls at once).
/// Nothing here may wait, allocate, free or call the system: a source takes what it is told
/// from lock-free queues and renders from memory.
class AudioSource {
public:
    virtual ~AudioSource() = default;

    /// A stream of `format` is about to ask for frames; `rewinds` tells whether it will ask
    /// for rewinds (`rewind`) whenever `wantsRewind` says so.
    virtual void begin(const AudioFormat& format, bool rewinds) = 0;
    /// Writes the next `frames` frames into `out`.
    virtual void render(std::uint8_t* out, std::size_t frames) = 0;
    /// Whether something told since the last call should be heard before what is buffered.
    virtual bool wantsRewind() const { return false; }
    /// Takes up what was told, in place of the last frames rendered, at most `frames` of them,
    /// which the device has not played yet: the source goes back to its exact state at the
    /// first frame it replaces and takes it up there; what was told to be heard at a later
    /// moment, it places by `clock`. Returns how many frames it went back (the device renders
    /// them again, then writes them over the old); 0 takes it up after the frames already
    /// rendered.
    virtual std::int64_t rewind(std::int64_t frames, const StreamClock& clock) {
        return static_cast<void>(frames), static_cast<void>(clock), 0;
    }
};

} // namespace ondulo

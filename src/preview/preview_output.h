#pragma once

#include "synth/preview/preview_player.h"

#include <cstdint>
#include <string>

namespace ondulo {

/// Where the live preview's sound goes: one stream of one sample format, fed by a
/// `PreviewPlayer` from the output's own audio thread. Tests drive the player without one;
/// another platform adds its own.
class PreviewOutput {
public:
    virtual ~PreviewOutput() = default;

    /// Plays `player` in a stream of `format`, replacing a stream already running. False, with
    /// `error` in one line, when there is no sound server or it refuses the stream.
    virtual bool start(const PreviewFormat& format, PreviewPlayer& player, std::string& error) = 0;
    /// Makes what the player was last given (a new sound, a seek) heard as soon as the stream
    /// allows: what is buffered but not yet played is written again from the player.
    virtual void replaceBuffered() = 0;
    /// Ends the stream; the player is not called after this returns.
    virtual void stop() = 0;
    /// Whether a stream runs (a lost server ends it).
    virtual bool running() const = 0;
    /// The stream's output latency, as the sound server measures it, in milliseconds.
    virtual double latencyMs() const = 0;
    /// How often the server ran out of data since the stream started.
    virtual std::int64_t underruns() const = 0;
    /// Whether the last `start` found the server not answering yet: it is still being reached,
    /// and a later `start` (which then does not wait) may succeed.
    virtual bool waiting() const { return false; }
};

} // namespace ondulo

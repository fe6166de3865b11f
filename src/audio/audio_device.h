#pragma once

#include "audio/audio_format.h"
#include "audio/audio_source.h"

#include <cstdint>
#include <string>

namespace ondulo {

/// A sound output: one stream of one sample format, which asks an `AudioSource` for its frames
/// on the device's own audio thread. Nothing here makes the caller wait longer than
/// `kLongestWaitMs`. Each backend is one class; tests play into a fake.
class AudioDevice {
public:
    /// The longest any call keeps the window's thread waiting for the sound server.
    static constexpr int kLongestWaitMs = 100;

    virtual ~AudioDevice() = default;

    /// Plays `source` in a stream of `format`, replacing a stream already running. False, with
    /// `error` in one line, when there is no sound server, it refuses the stream, or it has
    /// not answered yet (`waiting`).
    virtual bool open(const AudioFormat& format, AudioSource& source, std::string& error) = 0;
    /// Has the audio side take up what the source was just told at once, rewinding what is
    /// buffered when the source wants it, rather than when the device next asks for frames.
    /// Never waits.
    virtual void wake() = 0;
    /// Ends the stream; the source is not called after this returns.
    virtual void close() = 0;
    /// Whether a stream plays (a lost server ends it). Never waits.
    virtual bool running() const = 0;
    /// The stream's output latency, as the sound server last measured it, in milliseconds.
    virtual double latencyMs() const = 0;
    /// How often the server ran out of data since the stream started.
    virtual std::int64_t underruns() const = 0;
    /// Whether the last `open` found the server not answering yet: it is still being reached,
    /// and a later `open` (which then does not wait) may succeed.
    virtual bool waiting() const { return false; }
};

} // namespace ondulo

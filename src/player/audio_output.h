#pragma once

#include <QString>
#include <cstdint>

namespace ondulo {

/// The computer's sound output, as the player drives it: one sound at a time, played on its
/// own once started, polled for its length and position in milliseconds.
class AudioOutput {
public:
    enum class Mode { Stopped, Playing, Paused };

    virtual ~AudioOutput() = default;

    /// Opens the sound file `path`, closing any sound open before; the position is then at the
    /// start. Throws std::runtime_error with a readable text; no sound is open afterwards.
    virtual void open(const QString& path) = 0;
    /// Ends playback and releases the file. Does nothing when no sound is open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    /// Starts playing from the current position and returns at once.
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    /// Stops playing (or a pause); the position stays where playback stopped.
    virtual void stop() = 0;

    /// Playing, paused, or stopped (also once the sound has played to its end).
    virtual Mode mode() const = 0;
    virtual std::int64_t lengthMs() const = 0;
    /// Equals the length once the sound has played to its end.
    virtual std::int64_t positionMs() const = 0;
};

} // namespace ondulo

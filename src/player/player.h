#pragma once

#include "player/audio_output.h"

#include <QString>
#include <memory>
#include <stdexcept>

namespace ondulo {

/// A player error; `what()` is the text the user sees.
class PlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The media player behind the player buttons: a file name, and a sound that is closed, or
/// open and stopped, playing or paused. Commands that need an open sound throw
/// PlayerError("No MCI device open") when none is.
class Player {
public:
    explicit Player(std::unique_ptr<AudioOutput> output);

    void setFileName(const QString& name) { fileName_ = name; }
    const QString& fileName() const { return fileName_; }

    /// Opens the named file, closing any sound open before. Throws PlayerError.
    void open();
    /// Starts playing from the current position; a refusal of the output is not reported.
    void play();
    /// Lengths and positions are in milliseconds, always; kept for the command's sake.
    void setTimeFormatMilliseconds() {}
    std::int64_t length() const;
    std::int64_t position() const;
    /// Playing becomes paused, paused plays on; in any other mode nothing happens.
    void pauseToggle();
    void stop();
    /// Ends playback and releases the file; never fails.
    void close();
    bool isOpen() const { return output_->isOpen(); }

private:
    void requireOpen() const;

    std::unique_ptr<AudioOutput> output_;
    QString fileName_;
};

} // namespace ondulo

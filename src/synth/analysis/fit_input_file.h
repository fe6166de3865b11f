#pragma once

#include "synth/analysis/sound_fit.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ondulo {

/// Why a file cannot be fitted. The core words nothing: the window and the renderer each say
/// it in their user's language.
class FitInputError : public std::runtime_error {
public:
    enum class Reason {
        Unopened,   ///< it cannot be opened as a file; `value`: why, as `open_input_file`'s errno
        NotSound,   ///< no decoder reads it (not audio, empty, damaged); `detail`: the library's
        NoFrames,   ///< a sound of no length
        TooShort,   ///< fewer frames than the picture has columns; `value`: the frames
        TooLong,    ///< more frames than kLongestFitFrames; `value`: its frames (those read)
        RateUnheld, ///< a rate no settings can be made for; `value`: the rate
        NotFinite,  ///< a sample that is no number (NaN) or infinite; `value`: its frame
    };
    FitInputError(Reason reason, std::int64_t value, const std::string& detail = {})
        : std::runtime_error(detail), reason_(reason), value_(value) {}
    Reason reason() const { return reason_; }
    std::int64_t value() const { return value_; }

private:
    Reason reason_;
    std::int64_t value_;
};

/// Reads any file libsndfile reads (WAV of every kind, FLAC, Ogg, Opus, MP3, AIFF, …) for a
/// fit: one channel (the mean of all), as 16-bit samples, or 8-bit ones for an 8-bit file; its
/// rate; stereo settings for a file of two channels or more. `path` is the system's bytes; a
/// folder, a pipe or a device is refused, never waited on. A file that holds fewer frames than
/// its header says is read as far as it goes, and says so (`promisedFrames`); one louder than
/// full scale is made quieter, and says by how much (`gainDb`). Throws
/// FitInputError.
FitInput read_fit_input(const std::string& path);

} // namespace ondulo

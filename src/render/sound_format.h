#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ondulo {

/// A file format the renderer writes, chosen by the output's extension.
struct SoundFormat {
    std::string_view extension; ///< without the dot: "wav", "flac", ...
    std::string_view name;      ///< for messages: "Ogg Opus"
    /// libsndfile's major format, or 0 for WAV, which the program's own writer writes (the
    /// same bytes as the window's Start).
    int major;
    /// libsndfile's subformat; 0 to take PCM at the settings' bits (lossless formats).
    int subtype;
    bool lossless;
    /// The only rates the format takes, in Hz; all zero for any rate up to `maxRate`.
    std::array<int, 9> rates;
    /// The highest rate the format's encoder takes, in Hz; 0 for no limit of its own.
    int maxRate;
    bool quality;     ///< takes --quality (a variable bit rate's quality)
    bool compression; ///< takes --compression (a lossless compression level)
    bool tags;        ///< holds a title, an artist, a comment and the software
    bool pipes;       ///< can be written to a pipe: it never goes back to its start
    bool empty;       ///< can hold a sound of no frames (an encoder that writes it exists)

    /// Whether the format takes `rate` Hz.
    bool takesRate(int rate) const;
    /// "8000, 12000, 16000, 24000, 48000", "1 to 655350", or "any" when it takes any rate.
    std::string rateList() const;
    /// Why the format cannot take `rate` Hz ("MP3 takes only the rates … Hz, not 96000 Hz"),
    /// or nothing when it can.
    std::string rateRefusal(int rate) const;
    /// Why the format cannot hold a sound of `frames` frames, or nothing when it can.
    std::string framesRefusal(std::int64_t frames) const;
};

/// The format of the extension `extension` (without the dot, letter case ignored), if any.
std::optional<SoundFormat> format_for_extension(std::string_view extension);

/// The extensions that exist, for messages: "wav, flac, aiff, aif, ogg, opus, mp3".
std::string known_extensions();

/// Every format, one a line: extension, name, lossless or lossy, the rates it takes.
std::string format_table();

} // namespace ondulo

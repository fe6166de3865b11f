#pragma once

#include <array>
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
    /// The only rates the format takes, in Hz; all zero for any rate.
    std::array<int, 5> rates;

    /// Whether the format takes `rate` Hz.
    bool takesRate(int rate) const;
    /// "8000, 12000, 16000, 24000, 48000"
    std::string rateList() const;
};

/// The format of the extension `extension` (without the dot, letter case ignored), if any.
std::optional<SoundFormat> format_for_extension(std::string_view extension);

/// The extensions that exist, for messages: "wav, flac, aiff, aif, ogg, opus, mp3".
std::string known_extensions();

} // namespace ondulo

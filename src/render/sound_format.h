#pragma once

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
    /// The only rates the format takes; empty for any.
    std::string_view rates;
};

/// The format of the extension `extension` (without the dot, letter case ignored), if any.
std::optional<SoundFormat> format_for_extension(std::string_view extension);

/// The extensions that exist, for messages: "wav, flac, aiff, aif, ogg, opus, mp3".
std::string known_extensions();

} // namespace ondulo

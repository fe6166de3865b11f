#pragma once

#include "export/loudness.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ondulo {

/// What became of one picture, for the renderer's report.
struct RenderResult {
    std::string picture;
    std::string output; ///< "-" for standard output
    std::string format; ///< the extension: "wav", "flac", ...
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int32_t bits = 0;
    std::int64_t frames = 0;
    std::int64_t wrapped = 0;                ///< samples whose sum wrapped around the sample range
    int peakPercent = 0;                     ///< the largest sample, in per cent of full scale
    std::optional<std::string> error;        ///< why the picture failed; none on success
    std::optional<std::string> settingsFile; ///< a variation's settings, written beside it
    std::optional<Loudness> loudness;        ///< of the sound as written
};

/// The result as one line of JSON (the manual page gives its keys).
std::string json_line(const RenderResult& result);

/// `text` as a JSON string, file names that are not UTF-8 included.
std::string json_string(const std::string& text);

} // namespace ondulo

#pragma once

#include <optional>
#include <string>

namespace ondulo {

/// How a compressed format is encoded, and the tags written where the format has them.
struct EncodeOptions {
    std::optional<int> quality;     ///< 0 (smallest) to 10 (best): a variable bit rate's quality
    std::optional<int> compression; ///< 0 (fastest) to 8 (smallest): FLAC's level
    std::string title;              ///< UTF-8, as every tag here
    std::string artist;
    std::string comment;
};

} // namespace ondulo

#include "render/sound_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sndfile.h>

namespace ondulo {

namespace {

constexpr std::array<SoundFormat, 7> kFormats{{
    {"wav", "WAV", 0, 0, {}},
    {"flac", "FLAC", SF_FORMAT_FLAC, 0, {}},
    {"aiff", "AIFF", SF_FORMAT_AIFF, 0, {}},
    {"aif", "AIFF", SF_FORMAT_AIFF, 0, {}},
    {"ogg", "Ogg Vorbis", SF_FORMAT_OGG, SF_FORMAT_VORBIS, {}},
    {"opus", "Ogg Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, {8000, 12000, 16000, 24000, 48000}},
    {"mp3", "MPEG layer III", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, {}},
}};

} // namespace

bool SoundFormat::takesRate(int rate) const {
    return rates[0] == 0 || std::find(rates.begin(), rates.end(), rate) != rates.end();
}

std::string SoundFormat::rateList() const {
    std::string list;
    for (const int rate : rates)
        if (rate != 0)
            list += (list.empty() ? "" : ", ") + std::to_string(rate);
    return list;
}

std::optional<SoundFormat> format_for_extension(std::string_view extension) {
    std::string lower(extension);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const SoundFormat& format : kFormats)
        if (format.extension == lower)
            return format;
    return std::nullopt;
}

std::string known_extensions() {
    std::string list;
    for (const SoundFormat& format : kFormats)
        list += (list.empty() ? "" : ", ") + std::string(format.extension);
    return list;
}

} // namespace ondulo

#include "render/sound_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sndfile.h>

namespace ondulo {

namespace {

constexpr std::array<int, 9> kAnyRate{};
constexpr std::array<int, 9> kOpusRates{8000, 12000, 16000, 24000, 48000};
// MPEG-1, -2 and -2.5 layer III.
constexpr std::array<int, 9> kMp3Rates{8000,  11025, 12000, 16000, 22050,
                                       24000, 32000, 44100, 48000};

// extension, name, major, subtype, lossless, rates, quality, compression, tags, pipes
constexpr std::array<SoundFormat, 7> kFormats{{
    {"wav", "WAV", 0, 0, true, kAnyRate, false, false, false, true},
    {"flac", "FLAC", SF_FORMAT_FLAC, 0, true, kAnyRate, false, true, true, false},
    {"aiff", "AIFF", SF_FORMAT_AIFF, 0, true, kAnyRate, false, false, true, false},
    {"aif", "AIFF", SF_FORMAT_AIFF, 0, true, kAnyRate, false, false, true, false},
    {"ogg", "Ogg Vorbis", SF_FORMAT_OGG, SF_FORMAT_VORBIS, false, kAnyRate, true, false, true,
     true},
    {"opus", "Ogg Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, false, kOpusRates, true, false, true, true},
    {"mp3", "MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, false, kMp3Rates, true, false, true,
     true},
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
    return list.empty() ? "any" : list;
}

std::string SoundFormat::rateRefusal(int rate) const {
    if (takesRate(rate))
        return {};
    return std::string(name) + " takes only the rates " + rateList() + " Hz, not " +
           std::to_string(rate) + " Hz";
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

std::string format_table() {
    std::string table;
    for (const SoundFormat& f : kFormats) {
        std::string line = std::string(f.extension);
        line.resize(6, ' ');
        line += std::string(f.name);
        line.resize(18, ' ');
        line += f.lossless ? "lossless " : "lossy    ";
        line += "rates (Hz): " + f.rateList();
        table += line + "\n";
    }
    return table;
}

} // namespace ondulo

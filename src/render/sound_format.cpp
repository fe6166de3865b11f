/*
 * Holds one table row per extension the renderer can write and answers questions about each.
 * format_for_extension picks the row, and the caller then puts a rate or a frame count to it.
 * takesRate makes the rate decision, which rateRefusal turns into a message with the help of
 * rateList. The refusal methods return an empty string for "no objection", so a caller need only
 * test for emptiness.
 */
#include "render/sound_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sndfile.h>

namespace ondulo {

namespace {

// A zero in the first place marks a format without a list of rates; takesRate and rateRefusal test
// just that element, so a real list must begin with a rate.
constexpr std::array<int, 9> kAnyRate{};
// Five rates in an array of nine: the other four elements are zero, and rateList leaves them out.
constexpr std::array<int, 9> kOpusRates{8000, 12000, 16000, 24000, 48000};
// MPEG-1, -2 and -2.5 layer III.
constexpr std::array<int, 9> kMp3Rates{8000,  11025, 12000, 16000, 22050,
                                       24000, 32000, 44100, 48000};

// The highest rates the encoders take: FLAC's stream header, and libvorbis's set-up tables.
constexpr int kFlacMaxRate = 655350;
constexpr int kVorbisMaxRate = 200000;

// extension, name, major, subtype, lossless, rates, max rate, quality, compression, tags, pipes,
// empty. An MP3 has no frame of no samples; libsndfile's Opus writer ends no stream that it
// began without audio.
constexpr std::array<SoundFormat, 7> kFormats{{
    {"wav", "WAV", 0, 0, true, kAnyRate, 0, false, false, false, true, true},
    {"flac", "FLAC", SF_FORMAT_FLAC, 0, true, kAnyRate, kFlacMaxRate, false, true, true, false,
     true},
    {"aiff", "AIFF", SF_FORMAT_AIFF, 0, true, kAnyRate, 0, false, false, true, false, true},
    {"aif", "AIFF", SF_FORMAT_AIFF, 0, true, kAnyRate, 0, false, false, true, false, true},
    {"ogg", "Ogg Vorbis", SF_FORMAT_OGG, SF_FORMAT_VORBIS, false, kAnyRate, kVorbisMaxRate, true,
     false, true, true, true},
    {"opus", "Ogg Opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, false, kOpusRates, 0, true, false, true,
     true, false},
    {"mp3", "MP3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, false, kMp3Rates, 0, true, false, true,
     true, false},
}};

} // namespace

bool SoundFormat::takesRate(int rate) const {
    // A list, where there is one, decides alone and maxRate is not looked at. Without one the
    // ceiling decides: FLAC accepts 655350 and refuses 655351, while WAV, with a maxRate of 0, has
    // no ceiling.
    if (rates[0] != 0)
        return std::find(rates.begin(), rates.end(), rate) != rates.end();
    return maxRate == 0 || rate <= maxRate;
}

std::string SoundFormat::rateList() const {
    std::string list;
    for (const int rate : rates)
        if (rate != 0)
            list += (list.empty() ? "" : ", ") + std::to_string(rate);
    if (!list.empty())
        return list;
    return maxRate != 0 ? "1 to " + std::to_string(maxRate) : "any";
}

std::string SoundFormat::rateRefusal(int rate) const {
    if (takesRate(rate))
        return {};
    // The wording follows the kind of limit: a list gives "takes only the rates 8000, ...", a
    // ceiling "takes the rates 1 to 200000". The "any" of rateList cannot turn up here, since such
    // a format has already passed takesRate.
    return std::string(name) + (rates[0] != 0 ? " takes only the rates " : " takes the rates ") +
           rateList() + " Hz, not " + std::to_string(rate) + " Hz";
}

std::string SoundFormat::framesRefusal(std::int64_t frames) const {
    if (frames > 0 || empty)
        return {};
    return "the sound has no frames (a duration of 0 s, or a rate that gives fewer than 441 "
           "frames in it), and " +
           std::string(name) +
           " cannot hold an empty sound; give a longer --duration or a higher --rate, or write "
           "WAV, FLAC, AIFF or Ogg Vorbis";
}

std::optional<SoundFormat> format_for_extension(std::string_view extension) {
    std::string lower(extension);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 may have.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The row is returned as a copy; its string views point at literals, so they stay valid for
    // the whole run.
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
        // resize pads to a column but would also cut a longer text. The longest extension has 4
        // characters, and the longest name, "Ogg Vorbis", ends at 16 of 18; a longer entry in the
        // table needs wider columns.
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

#include "render/render_report.h"

#include "render/sound_pack.h"

#include <cstdio>

namespace ondulo {

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0 when it is not one.
std::size_t utf8Length(const std::string& text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range (RFC 3629)
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    return length;
}

} // namespace

// A JSON string. File names are the system's bytes, not always UTF-8: a byte that is not part
// of a UTF-8 character is written as the lone surrogate U+DC80 + its low bits, the escape that
// Python's file-name decoding uses, so that the text stays valid and the name can be had back.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    char escape[8];
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        const auto u = static_cast<unsigned char>(c);
        const std::size_t length = utf8Length(text, at);
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\\u%04x", 0xDC00 | u);
            out += escape;
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    return out + "\"";
}

std::string json_line(const RenderResult& r) {
    const bool ok = !r.error;
    const auto number = [ok](auto value) { return ok ? std::to_string(value) : "null"; };
    const double seconds = r.sampleRate > 0 ? static_cast<double>(r.frames) / r.sampleRate : 0;
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%.6g", seconds);
    return "{\"picture\":" + json_string(r.picture) +
           (r.settingsFile ? ",\"settings\":" + json_string(*r.settingsFile) : std::string()) +
           ",\"output\":" + json_string(r.output) + ",\"format\":" + json_string(r.format) +
           ",\"sample_rate\":" + number(r.sampleRate) + ",\"channels\":" + number(r.channels) +
           ",\"bits\":" + number(r.bits) + ",\"frames\":" + number(r.frames) +
           ",\"seconds\":" + (ok ? secondsText : "null") +
           ",\"wrapped_samples\":" + number(r.wrapped) +
           ",\"peak_percent\":" + number(r.peakPercent) + ",\"loudness_lufs\":" +
           (ok && r.loudness ? json_decibels(r.loudness->integrated) : "null") +
           ",\"sample_peak_dbfs\":" +
           (ok && r.loudness ? json_decibels(r.loudness->samplePeak) : "null") +
           ",\"true_peak_dbtp\":" +
           (ok && r.loudness ? json_decibels(r.loudness->truePeak) : "null") +
           ",\"error\":" + (ok ? "null" : json_string(*r.error)) + ",\"exit\":" + (ok ? "0" : "1") +
           ",\"exit_meaning\":" +
           json_string(ok ? "written" : "failed: the picture, the settings or the output") + "}\n";
}

} // namespace ondulo

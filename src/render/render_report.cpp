#include "render/render_report.h"

#include <cstdio>

namespace ondulo {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c; // UTF-8 passes as it is
        }
    }
    return out + "\"";
}

} // namespace

std::string json_line(const RenderResult& r) {
    const bool ok = !r.error;
    const auto number = [ok](auto value) { return ok ? std::to_string(value) : "null"; };
    const double seconds = r.sampleRate > 0 ? static_cast<double>(r.frames) / r.sampleRate : 0;
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, "%.6g", seconds);
    return "{\"picture\":" + quoted(r.picture) + ",\"output\":" + quoted(r.output) +
           ",\"format\":" + quoted(r.format) + ",\"sample_rate\":" + number(r.sampleRate) +
           ",\"channels\":" + number(r.channels) + ",\"bits\":" + number(r.bits) +
           ",\"frames\":" + number(r.frames) + ",\"seconds\":" + (ok ? secondsText : "null") +
           ",\"wrapped_samples\":" + number(r.wrapped) +
           ",\"peak_percent\":" + number(r.peakPercent) +
           ",\"error\":" + (ok ? "null" : quoted(*r.error)) + ",\"exit\":" + (ok ? "0" : "1") +
           ",\"exit_meaning\":" +
           quoted(ok ? "written" : "failed: the picture, the settings or the output") + "}\n";
}

} // namespace ondulo

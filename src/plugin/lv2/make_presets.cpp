// Writes the bundle's manifest.ttl (the plugin and its presets) and presets.ttl: every sound of
// the library as a preset, in a bank per category, with its rows as port values and its
// settings and picture as state, so that a host's preset menu offers the library.
//
// Usage: make_presets LIBRARY_DIR BUNDLE_DIR MODULE_FILE_NAME
#include "settings/settings_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every URI written here starts from this one. It must equal ONDULO_URI in ondulo_lv2.cpp: the
// plugin's descriptor and its state keys are built on that, and a preset under another URI would
// not reach them.
constexpr const char* kPlugin = "https://ondulo.example.org/plugins/ondulo";

// The whole file, read in binary mode so that no byte is translated. A file that cannot be opened
// gives an empty vector, not an error.
std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each three bytes become four digits of six bits, the highest bits first. A last group of one or
// two bytes is filled up with '=': the single byte 0x4D gives 19, 16 and two fillers, "TQ==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Bytes past the end count as zero bits, so the last digit before the filling is well
        // defined.
        const std::uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        out += kDigits[n >> 18 & 63];
        out += kDigits[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return out;
}

// One preset to write: its two files lie side by side and differ only in extension.
struct Sound {
    std::string category;
    std::string name;
    fs::path settings;
    fs::path picture;
};

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: make_presets LIBRARY_DIR BUNDLE_DIR MODULE_FILE_NAME\n");
        return 2;
    }
    const fs::path library = argv[1];
    const fs::path bundle = argv[2];
    std::vector<Sound> sounds;
    for (const auto& entry : fs::recursive_directory_iterator(library)) {
        const fs::path& set = entry.path();
        // A sound needs both its files: a .set without a .bmp of the same stem is passed over
        // silently. The path is copied first because replace_extension changes it in place.
        if (set.extension() != ".set" || !fs::exists(fs::path(set).replace_extension(".bmp")))
            continue;
        // The category is the folder directly above the file, however deep it lies: Bells/Gong.set
        // becomes the sound "Gong" in the bank "Bells".
        sounds.push_back({set.parent_path().filename().string(), set.stem().string(), set,
                          fs::path(set).replace_extension(".bmp")});
    }
    // Directory iteration has no fixed order; sorting by name keeps the output the same from run
    // to run.
    std::sort(sounds.begin(), sounds.end(),
              [](const Sound& a, const Sound& b) { return a.name < b.name; });

    std::ofstream manifest(bundle / "manifest.ttl");
    manifest << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
             << "<" << kPlugin << ">\n    a lv2:Plugin , lv2:InstrumentPlugin ;\n"
             << "    lv2:binary <" << argv[3] << "> ;\n    rdfs:seeAlso <ondulo.ttl> .\n";
    std::ofstream presets(bundle / "presets.ttl");
    presets << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
               "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
               "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
               "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
               "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n";
    // Categories whose bank is already written. The sounds are sorted by name, not category, so a
    // bank's sounds may lie apart and the list is searched for each.
    std::vector<std::string> banks;
    for (const Sound& sound : sounds) {
        if (std::find(banks.begin(), banks.end(), sound.category) == banks.end()) {
            banks.push_back(sound.category);
            presets << "\n<" << kPlugin << "#bank-" << sound.category << ">\n    a pset:Bank ;\n"
                    << "    rdfs:label \"" << sound.category << "\" .\n";
        }
        // The category is no part of the URI, so a name must be unique in the whole library. The
        // manifest and presets.ttl must use the same URI, which joins the two entries.
        const std::string uri = std::string(kPlugin) + "#preset-" + sound.name;
        manifest << "\n<" << uri << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << kPlugin
                 << "> ;\n    rdfs:seeAlso <presets.ttl> .\n";
        const std::vector<std::uint8_t> settingsBytes = bytesOf(sound.settings);
        // One short file ends the run, with both outputs written only up to this sound. A longer
        // file is accepted, and just its head is used.
        if (settingsBytes.size() < ondulo::kSettingsFileSize) {
            std::fprintf(stderr, "make_presets: %s is too short\n", sound.settings.c_str());
            return 1;
        }
        std::array<std::uint8_t, ondulo::kSettingsFileSize> head{};
        std::copy_n(settingsBytes.begin(), head.size(), head.begin());
        const ondulo::SampleSettings s = ondulo::decode_settings(head);
        presets << "\n<" << uri << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << kPlugin
                << "> ;\n    rdfs:label \"" << sound.name << "\" ;\n    pset:bank <" << kPlugin
                << "#bank-" << sound.category << "> ;\n    lv2:port ";
        std::ostringstream ports;
        // The separator goes before each port but the first, which finds the stream still empty.
        // The ".0" makes the value a decimal number in Turtle.
        const auto port = [&ports](const std::string& symbol, int value) {
            if (ports.tellp() > 0)
                ports << " , ";
            ports << "[ lv2:symbol \"" << symbol << "\" ; pset:value " << value << ".0 ]";
        };
        for (int k = 0; k < ondulo::SampleSettings::kRows; ++k) {
            const ondulo::Harmonic& h = s.Harmonics[static_cast<std::size_t>(k)];
            // Rows count from 1 in the port symbols: k = 0 gives row1_frequency, row1_level,
            // row1_phase and row1_on.
            const std::string row = "row" + std::to_string(k + 1) + "_";
            port(row + "frequency", h.Frequency);
            port(row + "level", h.Amplitude);
            port(row + "phase", h.Phase);
            port(row + "on", h.Enabled == 1 ? 1 : 0);
        }
        // The loop, note and gain ports get no value here: they are not part of a sound's
        // settings.
        port("rows", s.HarmonicCount);
        port("duration", s.Duration);
        // The state keys are those the plugin's restore asks for. It refuses settings of any size
        // but kSettingsFileSize, so the head is written and not the whole file.
        presets << ports.str() << " ;\n    state:state [\n        <" << kPlugin << "#settings> \""
                << base64(std::vector<std::uint8_t>(head.begin(), head.end()))
                << "\"^^xsd:base64Binary ;\n        <" << kPlugin << "#picture> \""
                << base64(bytesOf(sound.picture)) << "\"^^xsd:base64Binary\n    ] .\n";
    }
    // A stream that failed to open stays failed, so this one test also covers the opening.
    return manifest && presets ? 0 : 1;
}

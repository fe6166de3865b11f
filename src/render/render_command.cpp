#include "render/render_command.h"

#include "fileio/file_error.h"
#include "fileio/path_parts.h"
#include "picture/bitmap_file.h"
#include "picture/canvas.h"
#include "qt_path/local_path.h"
#include "settings/settings_file.h"
#include "synth/change_extension.h"
#include "synth/sound_plan.h"
#include "synth/wav_file.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ondulo {

namespace {

constexpr const char* kUsage =
    "Usage: ondulo-render [--settings FILE.set] [--output FILE.wav] PICTURE.bmp\n"
    "\n"
    "Synthesises the sound of an envelope picture, as the Start button does, without a window.\n"
    "\n"
    "  --settings FILE  sample settings to use (default: default.set in the current folder;\n"
    "                   it is never created)\n"
    "  --output FILE    the WAV file to write (default: beside the picture, with its name)\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "Prints the output path and the number of frames written. Exit status: 0 success,\n"
    "1 failure, 2 usage error.\n";

struct Arguments {
    std::string settings = "default.set";
    std::optional<std::string> output;
    std::string picture;
};

bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

} // namespace

int run_render(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool showProgress) {
    Arguments args;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
        if (arg == "--version") {
            out << "ondulo-render " << ONDULO_VERSION << "\n";
            return 0;
        }
        if ((arg == "--settings" || arg == "--output") && i + 1 < argc) {
            (arg == "--settings" ? args.settings : args.output.emplace()) = argv[++i];
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            err << "ondulo-render: unknown or incomplete option " << arg << "\n" << kUsage;
            return 2;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1) {
        err << "ondulo-render: give exactly one picture\n" << kUsage;
        return 2;
    }
    args.picture = positional.front();

    if (extension_of(args.picture) != ".bmp") {
        err << "ondulo-render: Выберите BMP-файл для обработки\n";
        return 1;
    }
    const std::string output = args.output.value_or(change_extension(args.picture, "wav"));
    if (samePath(output, args.picture) || samePath(output, args.settings)) {
        err << "ondulo-render: the output would replace an input file: " << output << "\n";
        return 2;
    }

    try {
        SampleSettings settings;
        LoadSampleSettings(settings, args.settings);
        std::string problem;
        const auto plan = plan_sound(settings, &problem);
        if (!plan) {
            err << "ondulo-render: " << problem << "\n";
            return 1;
        }
        const Canvas picture(load_bitmap(from_local_path(args.picture)));
        const EnvelopeNodes nodes = extract_envelope(picture.blackMask(), settings.BitsPerSample);
        NodeProgress progress;
        if (showProgress)
            progress = [&err](int node) {
                if (node % 8 == 0)
                    err << "\r" << (node * 100 / kPictureColumns) << "%" << std::flush;
            };
        const std::int64_t frames = write_wav_file(output, settings, *plan, nodes, progress);
        if (showProgress)
            err << "\r100%\n";
        out << output << " " << frames << "\n";
        return 0;
    } catch (const std::exception& error) {
        if (showProgress)
            err << "\n";
        err << "ondulo-render: " << with_full_stop(error.what()) << "\n";
        return 1;
    }
}

} // namespace ondulo

// Any bytes loaded as a settings file, then rendered as Start would: the engine must write
// exactly the plain loop's bytes, and the header must describe them. Only the work per input
// is capped here: a long sound is shortened to a few thousand frames before rendering.
#include "fileio/file_error.h"
#include "memory_file.h"
#include "settings/settings_file.h"
#include "synth/reference_synthesizer.h"
#include "synth/sound_plan.h"
#include "synth/synthesizer.h"
#include "synth/wav_header.h"

#include <cstdlib>
#include <vector>

using namespace ondulo;

namespace {

constexpr std::int64_t kMaxFrames = 20000;

std::vector<std::uint8_t> render(const auto& synthesizer) {
    std::vector<std::uint8_t> out;
    synthesizer.run(
        [&out](const std::uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); });
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SampleSettings settings;
    {
        const MemoryFile file(data, size);
        try {
            LoadSampleSettings(settings, file.path());
        } catch (const FileError&) {
            // A short file keeps what it held, as in the window.
        }
    }
    auto plan = plan_sound(settings);
    if (!plan)
        return 0;
    if (plan->frames > kMaxFrames) {
        settings.Duration = static_cast<std::int32_t>(kMaxFrames / settings.SampleRate);
        plan = plan_sound(settings);
        if (!plan)
            return 0;
    }
    EnvelopeNodes nodes;
    const int top = settings.BitsPerSample == 8 ? 127 : 32767;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, static_cast<std::int16_t>(
                         size == 0 ? 0 : data[static_cast<std::size_t>(k) % size] * top / 255));

    const auto expected = render(ReferenceSynthesizer(settings, *plan, nodes));
    const auto got = render(Synthesizer(settings, *plan, nodes, 2));
    if (got != expected || expected.size() != plan->dataSize)
        std::abort();
    const auto header = wav_header(*plan);
    const std::uint64_t dataSize =
        header[54] | header[55] << 8 | header[56] << 16 | std::uint64_t{header[57]} << 24;
    if (dataSize != expected.size())
        std::abort();
    return 0;
}

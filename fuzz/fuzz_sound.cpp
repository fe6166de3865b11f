// Any bytes opened as a sound by the player and decoded to the end as its reader thread
// decodes them (no audio output).
#include "memory_file.h"
#include "player/sample_conversion.h"
#include "player/sound_file.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const MemoryFile file(data, size);
    try {
        const ondulo::SoundFile sound(QString::fromStdString(file.path()));
        const int channels = sound.info().channels;
        if (channels < 1)
            std::abort(); // the open refuses a sound of no channels
        constexpr sf_count_t kFrames = 4096;
        std::vector<float> decoded(static_cast<std::size_t>(kFrames * channels));
        std::vector<std::int16_t> played(static_cast<std::size_t>(kFrames * 2));
        // A decoded sound of any length streams in blocks; the harness stops after 8 MiB.
        for (sf_count_t total = 0; total < (8 << 20) / 2;) {
            const sf_count_t n = sf_readf_float(sound.handle(), decoded.data(), kFrames);
            if (n < 0 || n > kFrames)
                std::abort();
            if (n == 0)
                break;
            ondulo::to_played_samples(decoded.data(), channels, static_cast<std::size_t>(n),
                                      played.data());
            total += n;
        }
    } catch (const std::runtime_error&) {
        return 0;
    }
    return 0;
}

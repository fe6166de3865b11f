/*
 * Computes the bytes of a stretch of a sound chunk by chunk: the wave sums of the chunk, an
 * optional mix with the sums of the sound fading out, then packing into the output. A chunk ends
 * where the request or the sound ends, so looping is a restart between chunks. The position and
 * the fade's progress belong to the caller and carry over from call to call.
 */
#include "synth/preview/preview_generator.h"

#include "synth/engine/frame_sums.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ondulo {

namespace {

// The signed sample a sum becomes in the file: 16 bits as they are, 8 bits stored as
// sum + 127 around 128.
std::int32_t sampleOf(std::uint32_t sum, int bytesPerSample) {
    // With one byte, sum 1 gives (1 + 127) - 128 = 0 and sum 129 wraps to -128.
    return bytesPerSample == 1 ? static_cast<std::int32_t>((sum + 127) & 0xFF) - 128
                               : static_cast<std::int16_t>(sum & 0xFFFF);
}

// A sum that packs to the signed `sample`.
std::uint32_t sumOf(std::int32_t sample, int bytesPerSample) {
    return static_cast<std::uint32_t>(bytesPerSample == 1 ? sample + 1 : sample);
}

void silence(const SoundPlan& plan, std::uint8_t* out, std::size_t frames) {
    std::memset(out, plan.bytesPerSample() == 1 ? 128 : 0,
                frames * static_cast<std::size_t>(plan.blockAlign()));
}

} // namespace

PreviewGenerator::PreviewGenerator()
    : envelope_(kMaxFrames), sums_(kMaxFrames), fadeSums_(kMaxFrames) {}

std::size_t PreviewGenerator::render(const PreviewSound& sound, std::int64_t& position, bool loop,
                                     std::uint8_t* out, std::size_t n, Fade* fade,
                                     SampleStats* stats) {
    const SoundPlan& plan = sound.plan;
    const int bytes = plan.bytesPerSample();
    std::size_t sounded = 0;
    while (n > 0) {
        if (position >= plan.frames) {
            // An empty sound returns even when looping, since restarting it would never use up n.
            if (!loop || plan.frames == 0) {
                position = plan.frames;
                silence(plan, out, n);
                return sounded;
            }
            position = 0;
        }
        // Of 256 frames wanted at position 900 of 1000, the first pass makes 100 and the next 156
        // from frame 0.
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(n), plan.frames - position));
        frame_sums(sound.set, sound.nodes, plan.samplesPerNode, sound.rows, position, count,
                   envelope_.data(), sums_.data());
        // Counted before the mix below overwrites sums_, so the stats describe the new sound
        // alone.
        if (stats != nullptr)
            stats->add(sound.set.loops.sumStats(sums_.data(), count, bytes));
        if (fade != nullptr && fade->from != nullptr && fade->done < fade->length) {
            // The sound faded out, at the same position where it has one (silence beyond its
            // end), mixed frame by frame with the new one.
            const PreviewSound& from = *fade->from;
            const std::int64_t fromCount = std::clamp<std::int64_t>(
                from.plan.frames - position, 0, static_cast<std::int64_t>(count));
            // Silence as a sum is 1 for 8-bit samples, not 0, which would pack to -1.
            std::fill(fadeSums_.begin(), fadeSums_.begin() + static_cast<std::ptrdiff_t>(count),
                      sumOf(0, bytes));
            if (fromCount > 0)
                frame_sums(from.set, from.nodes, from.plan.samplesPerNode, from.rows, position,
                           static_cast<std::size_t>(fromCount), envelope_.data(), fadeSums_.data());
            for (std::size_t f = 0; f < count && fade->done < fade->length; ++f, ++fade->done) {
                // The first frame already moves by 1 / length and the last has weight 1, so the
                // unmixed frame after it follows without a step.
                const double weight =
                    static_cast<double>(fade->done + 1) / static_cast<double>(fade->length);
                const double mixed = sampleOf(fadeSums_[f], bytes) * (1 - weight) +
                                     sampleOf(sums_[f], bytes) * weight;
                sums_[f] = sumOf(static_cast<std::int32_t>(std::lround(mixed)), bytes);
            }
        }
        sound.set.loops.packSamples(sums_.data(), count, bytes, plan.channels, out);
        out += count * static_cast<std::size_t>(plan.blockAlign());
        position += static_cast<std::int64_t>(count);
        sounded += count;
        n -= count;
    }
    return sounded;
}

} // namespace ondulo

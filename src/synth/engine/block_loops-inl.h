// The per-frame loops of a block, written once in plain C++ for the compiler to vectorise.
// Included once by the source file of each instruction set, compiled for that set, with
// INSTRUCTION_SET defined as the namespace of that set's loops (undefined here after use).
#ifndef INSTRUCTION_SET
#error "define INSTRUCTION_SET, the namespace of the loops, before including this body"
#endif

#include "synth/engine/block_loops.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace ondulo::INSTRUCTION_SET {

namespace {

void fillEnvelope(const EnvelopeNodes& nodes, std::int64_t perNode, std::int64_t first,
                  std::size_t n, double* envelope) {
    // Between two nodes of the picture (0..32767) the interpolated value is not negative, and
    // there adding and taking away 2^52 rounds it to the nearest integer, halves to even,
    // exactly as std::nearbyint does, without a call.
    const auto per = static_cast<double>(perNode);
    int node = static_cast<int>(first / perNode);
    std::int64_t j = first % perNode;
    for (std::size_t f = 0; f < n;) {
        const auto previous = static_cast<double>(nodes[node - 1]);
        const auto rise = static_cast<double>(nodes[node] - nodes[node - 1]);
        const std::size_t end = std::min(n, f + static_cast<std::size_t>(perNode - j));
        if (nodes[node - 1] >= 0 && nodes[node] >= 0) {
            // A node has fewer than 2^31 frames (a WAV file holds fewer than 2^32 bytes): a
            // 32-bit position converts to double in vectors.
            const auto j0 = static_cast<std::int32_t>(j);
            const auto count = static_cast<std::int32_t>(end - f);
            double* out = envelope + f;
            for (std::int32_t k = 0; k < count; ++k) {
                const double exact = previous + rise * (static_cast<double>(j0 + k) / per);
                out[k] = (exact + 0x1p52) - 0x1p52;
            }
            f = end;
        } else {
            for (std::int64_t k = j; f < end; ++f, ++k)
                envelope[f] = static_cast<double>(
                    interpolate_envelope(nodes[node - 1], nodes[node], k, perNode));
        }
        j = 0;
        ++node;
    }
}

SampleStats sumStats(const std::uint32_t* sums, std::size_t n, int bytesPerSample) {
    // The range a sum may take before the file's width wraps it: 16-bit samples are signed,
    // 8-bit ones are stored as sum + 127 in 0..255.
    const std::uint32_t low = bytesPerSample == 1 ? 0u - 127u : 0u - 32768u;
    const std::uint32_t span = bytesPerSample == 1 ? 255u : 65535u;
    std::uint32_t wrapped = 0; // a block has fewer than 2^32 frames
    std::uint32_t peak = 0;    // |INT32_MIN| is 2^31: a magnitude fits
    for (std::size_t f = 0; f < n; ++f) {
        const std::uint32_t sum = sums[f];
        wrapped += sum - low > span ? 1u : 0u;
        const std::uint32_t magnitude = static_cast<std::int32_t>(sum) < 0 ? 0u - sum : sum;
        peak = std::max(peak, magnitude);
    }
    return SampleStats{static_cast<std::int64_t>(n), std::int64_t{wrapped}, std::int64_t{peak}};
}

void packSamples(const std::uint32_t* sums, std::size_t n, int bytesPerSample, int channels,
                 std::uint8_t* out) {
    if (std::endian::native == std::endian::little && bytesPerSample == 2 && channels == 2) {
        // The common case: each frame one little-endian value twice.
        for (std::size_t f = 0; f < n; ++f) {
            const std::uint32_t value = sums[f] & 0xFFFF;
            const std::uint32_t frame = value | value << 16;
            std::memcpy(out + 4 * f, &frame, 4);
        }
        return;
    }
    for (std::size_t f = 0; f < n; ++f) {
        const auto value = static_cast<std::uint16_t>(bytesPerSample == 1 ? (sums[f] + 127) & 0xFF
                                                                          : sums[f] & 0xFFFF);
        for (int c = 0; c < channels; ++c) {
            *out++ = static_cast<std::uint8_t>(value);
            if (bytesPerSample == 2)
                *out++ = static_cast<std::uint8_t>(value >> 8);
        }
    }
}

void packWide(const std::uint32_t* sums, std::size_t n, int bytesPerSample, int channels,
              std::int32_t* out) {
    for (std::size_t f = 0; f < n; ++f) {
        // The file's sample: 8 bits stored as sum + 127 around 128, or 16 bits signed.
        const std::int32_t value =
            bytesPerSample == 1
                ? (static_cast<std::int32_t>((sums[f] + 127) & 0xFF) - 128) * (1 << 24)
                : static_cast<std::int16_t>(sums[f] & 0xFFFF) * (1 << 16);
        for (int c = 0; c < channels; ++c)
            *out++ = value;
    }
}

} // namespace

BlockLoops block_loops() {
    return {fillEnvelope, sumStats, packSamples, packWide};
}

} // namespace ondulo::INSTRUCTION_SET

#undef INSTRUCTION_SET

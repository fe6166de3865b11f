/*
 * Computes the sound one frame at a time. The constructor turns the settings into a compact list
 * of rows in use, with phases in radians and one angular step per frame. run walks the envelope
 * node by node, passes each interpolated level to sample, and copies the result to every channel.
 * Bytes collect in a block that goes to the sink when full, and once more at the end if any
 * remain.
 */
#include "synth/reference_synthesizer.h"

#include "synth/engine/sine_term.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace ondulo {

namespace {

constexpr std::size_t kBlockBytes = 1 << 16;

} // namespace

ReferenceSynthesizer::ReferenceSynthesizer(const SampleSettings& settings, const SoundPlan& plan,
                                           const EnvelopeNodes& nodes)
    : plan_(plan), nodes_(nodes) {
    angularStep_ = 2 * std::numbers::pi / plan.sampleRate;
    for (int i = 0; i < SampleSettings::kRows; ++i) {
        if (!row_in_use(settings, i))
            continue;
        const Harmonic& h = settings.Harmonics[static_cast<std::size_t>(i)];
        rows_[static_cast<std::size_t>(rowCount_++)] = Row{
            static_cast<double>(h.Frequency),
            h.Phase * std::numbers::pi / 180,
            std::int64_t{h.Amplitude},
        };
    }
}

std::uint16_t ReferenceSynthesizer::sample(std::int64_t sampleIndex, std::int64_t envelope) const {
    // Unsigned addition wraps, so negative terms still leave the correct low 8 or 16 bits.
    std::uint64_t sum = 0;
    for (int i = 0; i < rowCount_; ++i) {
        const Row& row = rows_[static_cast<std::size_t>(i)];
        // The product is formed in integers, so only the division can round: 50 * 32767 / 100
        // gives 16383.5.
        const double amplitude = static_cast<double>(row.amplitude * envelope) / 100;
        sum += sine_term(row.frequency * angularStep_, static_cast<double>(sampleIndex),
                         row.phaseRadians, amplitude);
    }
    // The cast keeps the low byte: a sum of 0 becomes 127, and 129 wraps to 0.
    if (plan_.bitsPerSample == 8)
        return static_cast<std::uint8_t>(sum + 127);
    return static_cast<std::uint16_t>(sum);
}

std::int64_t ReferenceSynthesizer::run(const SampleSink& sink, const NodeProgress& progress) const {
    std::vector<std::uint8_t> block;
    // A block is checked after each frame of at most 4 bytes, so it never outgrows this reserve.
    block.reserve(kBlockBytes + 4);
    const int bytes = plan_.bytesPerSample();
    const std::int64_t perNode = plan_.samplesPerNode;
    std::int64_t sampleIndex = 0;
    // Node 0 needs a level to start from, held at index -1.
    std::int64_t previous = nodes_[-1];
    for (int k = 0; k < kPictureColumns; ++k) {
        if (progress)
            progress(k);
        const std::int64_t current = nodes_[k];
        for (std::int64_t j = 0; j < perNode; ++j) {
            const std::int64_t envelope = interpolate_envelope(previous, current, j, perNode);
            ++sampleIndex;
            // One value per frame, written to every channel.
            const std::uint16_t value = sample(sampleIndex, envelope);
            for (int c = 0; c < plan_.channels; ++c) {
                block.push_back(static_cast<std::uint8_t>(value));
                if (bytes == 2)
                    block.push_back(static_cast<std::uint8_t>(value >> 8));
            }
            if (block.size() >= kBlockBytes) {
                sink(block.data(), block.size());
                block.clear();
            }
        }
        previous = current;
    }
    if (!block.empty())
        sink(block.data(), block.size());
    return sampleIndex;
}

} // namespace ondulo

#include "synth/engine/frame_sums.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ondulo {

std::vector<TermRow> term_rows(const SampleSettings& settings, std::int32_t sampleRate,
                               double frequencyScale) {
    const double angularStep = 2 * std::numbers::pi / sampleRate;
    std::vector<TermRow> rows;
    for (int i = 0; i < SampleSettings::kRows; ++i) {
        const Harmonic& h = settings.Harmonics[static_cast<std::size_t>(i)];
        // A row out of use, or silent, adds round(sin(...) * 0) = 0 to every frame.
        if (!row_in_use(settings, i) || h.Amplitude == 0)
            continue;
        const double frequency = frequencyScale == 1 ? h.Frequency : h.Frequency * frequencyScale;
        if (frequencyScale != 1 && std::abs(frequency) * 2 >= sampleRate)
            continue;
        rows.push_back({frequency * angularStep, h.Phase * std::numbers::pi / 180,
                        static_cast<double>(h.Amplitude)});
    }
    return rows;
}

void frame_sums(const InstructionSet& set, const EnvelopeNodes& nodes, std::int64_t perNode,
                const std::vector<TermRow>& rows, std::int64_t first, std::size_t n,
                double* envelope, std::uint32_t* sums) {
    set.loops.fillEnvelope(nodes, perNode, first, n, envelope);
    std::fill_n(sums, n, 0u);
    // SampleIndex counts frames from 1; below 2^53, so exact as a double.
    const auto firstIndex = static_cast<double>(first + 1);
    for (const TermRow& row : rows)
        set.addTerms(row, firstIndex, envelope, sums, n);
}

} // namespace ondulo

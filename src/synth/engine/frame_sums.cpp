#include "synth/engine/frame_sums.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ondulo {

namespace {

// A row out of use, or silent, adds round(sin(...) * 0) = 0 to every frame.
bool audible(const SampleSettings& settings, int row) {
    return row_in_use(settings, row) &&
           settings.Harmonics[static_cast<std::size_t>(row)].Amplitude != 0;
}

double scaled(const Harmonic& h, double frequencyScale) {
    return frequencyScale == 1 ? h.Frequency : h.Frequency * frequencyScale;
}

// The sound as set keeps every row, as Start writes it; a transposed row at or above half the
// rate would be heard as another tone.
bool aboveHalfRate(const Harmonic& h, std::int32_t sampleRate, double frequencyScale) {
    return frequencyScale != 1 && std::abs(scaled(h, frequencyScale)) * 2 >= sampleRate;
}

} // namespace

std::vector<int> rows_above_half_rate(const SampleSettings& settings, std::int32_t sampleRate,
                                      double frequencyScale) {
    std::vector<int> rows;
    for (int i = 0; i < SampleSettings::kRows; ++i)
        if (audible(settings, i) && aboveHalfRate(settings.Harmonics[static_cast<std::size_t>(i)],
                                                  sampleRate, frequencyScale))
            rows.push_back(i + 1);
    return rows;
}

std::vector<TermRow> term_rows(const SampleSettings& settings, std::int32_t sampleRate,
                               double frequencyScale) {
    const double angularStep = 2 * std::numbers::pi / sampleRate;
    std::vector<TermRow> rows;
    for (int i = 0; i < SampleSettings::kRows; ++i) {
        const Harmonic& h = settings.Harmonics[static_cast<std::size_t>(i)];
        if (!audible(settings, i) || aboveHalfRate(h, sampleRate, frequencyScale))
            continue;
        const double frequency = scaled(h, frequencyScale);
        rows.push_back({frequency * angularStep, h.Phase * std::numbers::pi / 180,
                        static_cast<double>(h.Amplitude)});
    }
    return rows;
}

void frame_sums(const InstructionSet& set, const EnvelopeNodes& nodes, std::int64_t perNode,
                std::span<const TermRow> rows, std::int64_t first, std::size_t n, double* envelope,
                std::uint32_t* sums) {
    // SampleIndex counts frames from 1; below 2^53, so exact as a double.
    frame_sums(set, nodes, perNode, rows, first, static_cast<double>(first + 1), n, envelope, sums);
}

void frame_sums(const InstructionSet& set, const EnvelopeNodes& nodes, std::int64_t perNode,
                std::span<const TermRow> rows, std::int64_t first, double index, std::size_t n,
                double* envelope, std::uint32_t* sums) {
    set.loops.fillEnvelope(nodes, perNode, first, n, envelope);
    std::fill_n(sums, n, 0u);
    for (const TermRow& row : rows)
        set.addTerms(row, index, envelope, sums, n);
}

} // namespace ondulo

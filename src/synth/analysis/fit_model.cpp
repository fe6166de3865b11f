/*
 * Turns a fit's nodes and rows into per-frame values: the envelope by straight lines between
 * nodes, the carrier by one rotating oscillator per row. Silent stretches found in a sound can be
 * handed to the carrier, which leaves them at 0 and restarts its oscillators past them.
 */
#include "synth/analysis/fit_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ondulo {

Oscillator::Oscillator(double frequency, std::int32_t rate, std::int64_t first)
    : omega_(2 * std::numbers::pi * frequency / rate), index_(first + 1) {
    rs_ = std::sin(omega_);
    rc_ = std::cos(omega_);
    anchor();
}

void Oscillator::anchor() {
    // The angle comes from the frame index, not from the last rotation, so rounding error gathered
    // since the previous anchor is dropped.
    const double angle = std::fmod(omega_ * static_cast<double>(index_), 2 * std::numbers::pi);
    s_ = std::sin(angle);
    c_ = std::cos(angle);
    sinceAnchor_ = 0;
}

std::vector<double> FitModel::envelope() const {
    std::vector<double> e(static_cast<std::size_t>(frames()));
    const auto per = static_cast<double>(perNode);
    std::size_t i = 0;
    for (int k = 0; k < kPictureColumns; ++k) {
        const double previous = k == 0 ? 0 : nodes[static_cast<std::size_t>(k - 1)];
        const double rise = nodes[static_cast<std::size_t>(k)] - previous;
        // Column k starts at node k - 1; node k itself is reached on the next column's first
        // frame, so the last node is approached but not reached.
        for (std::int64_t j = 0; j < perNode; ++j)
            e[i++] = previous + rise * (static_cast<double>(j) / per);
    }
    return e;
}

std::vector<double> FitModel::carrier(const std::vector<Stretch>& silent) const {
    std::vector<double> g(static_cast<std::size_t>(frames()), 0.0);
    // The rows side by side at each frame: their rotations do not wait on each other.
    std::vector<Oscillator> oscillators;
    for (const FitRow& row : rows)
        oscillators.emplace_back(row.frequency, rate, 0);
    auto next = silent.begin();
    for (std::size_t i = 0; i < g.size(); ++i) {
        // After the jump, the loop body goes on to compute the first frame past the stretch. A
        // stretch starting right there would be missed, and so would those after it, hence they
        // must lie apart.
        if (next != silent.end() && i == next->first) {
            // Started again past a silent stretch rather than turned through it.
            i = std::min(next->second, g.size());
            ++next;
            for (std::size_t r = 0; r < rows.size(); ++r)
                oscillators[r] = Oscillator(rows[r].frequency, rate, static_cast<std::int64_t>(i));
            if (i == g.size())
                break;
        }
        double sum = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            sum += rows[r].c * oscillators[r].sin() + rows[r].d * oscillators[r].cos();
            oscillators[r].next();
        }
        g[i] = sum;
    }
    return g;
}

std::vector<FitModel::Stretch> FitModel::silentStretches(const std::vector<double>& x) const {
    std::vector<Stretch> stretches;
    // A node shapes the column before it and the one after, so a sounding frame's nodes reach less
    // than two columns away. With perNode 100, zeros in [1000, 2000) between sounding frames give
    // [1200, 1800).
    const auto margin = static_cast<std::size_t>(2 * perNode);
    const std::size_t n = std::min(x.size(), static_cast<std::size_t>(frames()));
    for (std::size_t i = 0; i < n;) {
        if (x[i] != 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < n && x[end] == 0)
            ++end;
        // No margin at the sound's start or end: no frame sounds beyond them.
        const std::size_t first = i == 0 ? 0 : i + margin;
        // The max keeps the unsigned subtraction from wrapping when the run ends within the first
        // two columns.
        const std::size_t last = end == n ? end : std::max(end, margin) - margin;
        if (last > first && last - first >= kShortestSilence)
            stretches.emplace_back(first, last);
        i = end;
    }
    return stretches;
}

} // namespace ondulo

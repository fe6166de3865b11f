#include "synth/analysis/fit_model.h"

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
        for (std::int64_t j = 0; j < perNode; ++j)
            e[i++] = previous + rise * (static_cast<double>(j) / per);
    }
    return e;
}

std::vector<double> FitModel::carrier() const {
    std::vector<double> g(static_cast<std::size_t>(frames()), 0.0);
    // The rows side by side at each frame: their rotations do not wait on each other.
    std::vector<Oscillator> oscillators;
    for (const FitRow& row : rows)
        oscillators.emplace_back(row.frequency, rate, 0);
    for (double& v : g) {
        double sum = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            sum += rows[r].c * oscillators[r].sin() + rows[r].d * oscillators[r].cos();
            oscillators[r].next();
        }
        v = sum;
    }
    return g;
}

} // namespace ondulo

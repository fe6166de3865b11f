#include "synth/analysis/fit_model.h"

#include <cmath>
#include <numbers>

namespace ondulo {

namespace {

constexpr int kAnchorFrames = 4096;

} // namespace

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

void Oscillator::next() {
    ++index_;
    if (++sinceAnchor_ == kAnchorFrames) {
        anchor();
        return;
    }
    const double s = s_ * rc_ + c_ * rs_;
    c_ = c_ * rc_ - s_ * rs_;
    s_ = s;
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
    for (const FitRow& row : rows) {
        Oscillator o(row.frequency, rate, 0);
        for (double& v : g) {
            v += row.c * o.sin() + row.d * o.cos();
            o.next();
        }
    }
    return g;
}

} // namespace ondulo

#include "synth/analysis/fit_solvers.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace ondulo {

namespace {

constexpr double kSilentNode = 1e-9;
// Frames whose terms are added to the rows' normal equations together.
constexpr Eigen::Index kBlockFrames = 256;

} // namespace

void solve_rows(const std::vector<double>& x, const std::vector<double>& envelope, FitModel& model,
                double glide) {
    // Each row's c and d, and with a glide its frequency's change too: the sound's slope along
    // it, e t (c cos - d sin) with t the frame's time, taken at the rows as they are.
    const std::size_t per = glide > 0 ? 3 : 2;
    const std::size_t m = per * model.rows.size();
    if (m == 0)
        return;
    const auto size = static_cast<Eigen::Index>(m);
    Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(size, size);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(size);
    std::vector<Oscillator> oscillators;
    for (const FitRow& row : model.rows)
        oscillators.emplace_back(row.frequency, model.rate, 0);
    // The sounding frames' terms gathered a block at a time, each block added to the normal
    // equations as one product.
    Eigen::MatrixXd terms(size, kBlockFrames);
    Eigen::VectorXd samples(kBlockFrames);
    Eigen::Index gathered = 0;
    const auto addBlock = [&] {
        if (gathered == 0)
            return;
        const auto block = terms.leftCols(gathered);
        gram.selfadjointView<Eigen::Upper>().rankUpdate(block);
        rhs.noalias() += block * samples.head(gathered);
        gathered = 0;
    };
    const auto n = static_cast<std::size_t>(model.frames());
    const double radiansPerFrame = 2 * std::numbers::pi / model.rate;
    std::size_t shortSilence = 0; // the end of a silent stretch too short to skip
    for (std::size_t i = 0; i < n; ++i) {
        const double e = envelope[i];
        if (e == 0 && i >= shortSilence) {
            // A silent stretch (a struck sound is silent for most of its length): the sines
            // started again where it ends rather than turned through it.
            std::size_t end = i;
            while (end < n && envelope[end] == 0)
                ++end;
            shortSilence = end;
            if (end - i >= kShortestSilence) {
                for (std::size_t r = 0; r < oscillators.size(); ++r)
                    oscillators[r] = Oscillator(model.rows[r].frequency, model.rate,
                                                static_cast<std::int64_t>(end));
                i = end - 1;
                continue;
            }
        }
        if (e != 0) {
            const double slope = e * radiansPerFrame * static_cast<double>(i + 1);
            double* b = terms.col(gathered).data();
            for (std::size_t r = 0; r < oscillators.size(); ++r) {
                const double s = oscillators[r].sin(), c = oscillators[r].cos();
                b[per * r] = e * s;
                b[per * r + 1] = e * c;
                if (per == 3)
                    b[per * r + 2] = slope * (model.rows[r].c * c - model.rows[r].d * s);
            }
            samples[gathered] = x[i];
            if (++gathered == kBlockFrames)
                addBlock();
        }
        for (Oscillator& o : oscillators)
            o.next();
    }
    addBlock();
    Eigen::MatrixXd full = gram.selfadjointView<Eigen::Upper>();
    // The frequencies' changes held back (a step on a slope taken at one point).
    if (per == 3)
        for (std::size_t r = 0; r < model.rows.size(); ++r) {
            const auto k = static_cast<Eigen::Index>(per * r + 2);
            full(k, k) *= 1 + glide;
        }
    // A row the envelope never lets sound, or two rows alike, leave the system singular: a
    // little ridge keeps the solution small there.
    const double ridge = 1e-12 * std::max(full.diagonal().maxCoeff(), 1.0);
    const Eigen::VectorXd coefficients =
        (full + ridge * Eigen::MatrixXd::Identity(full.rows(), full.cols())).ldlt().solve(rhs);
    for (std::size_t r = 0; r < model.rows.size(); ++r) {
        FitRow& row = model.rows[r];
        row.c = coefficients[static_cast<Eigen::Index>(per * r)];
        row.d = coefficients[static_cast<Eigen::Index>(per * r + 1)];
        if (per == 3)
            row.frequency += coefficients[static_cast<Eigen::Index>(per * r + 2)];
    }
}

double solve_envelope(const std::vector<double>& x, const std::vector<double>& carrier,
                      FitModel& model) {
    // The normal equations of the nodes are tridiagonal: a frame depends on two nodes.
    constexpr auto kNodes = static_cast<std::size_t>(kPictureColumns);
    std::array<double, kNodes> diagonal{}, upper{}, rhs{};
    const auto per = static_cast<double>(model.perNode);
    std::size_t i = 0;
    for (std::size_t k = 0; k < kNodes; ++k)
        for (std::int64_t j = 0; j < model.perNode; ++j, ++i) {
            const double u = carrier[i];
            const double t = static_cast<double>(j) / per;
            const double wCurrent = t * u;
            diagonal[k] += wCurrent * wCurrent;
            rhs[k] += x[i] * wCurrent;
            if (k > 0) {
                const double wPrevious = (1 - t) * u;
                diagonal[k - 1] += wPrevious * wPrevious;
                upper[k - 1] += wPrevious * wCurrent;
                rhs[k - 1] += x[i] * wPrevious;
            }
        }
    const double ridge =
        1e-9 * std::max(*std::max_element(diagonal.begin(), diagonal.end()), 1e-30);
    // Thomas's algorithm.
    std::array<double, kNodes> c{}, d{};
    for (std::size_t k = 0; k < kNodes; ++k) {
        const double lower = k > 0 ? upper[k - 1] : 0;
        const double denominator = diagonal[k] + ridge - (k > 0 ? lower * c[k - 1] : 0);
        c[k] = upper[k] / denominator;
        d[k] = (rhs[k] - (k > 0 ? lower * d[k - 1] : 0)) / denominator;
    }
    for (std::size_t k = kNodes; k-- > 0;)
        model.nodes[k] = d[k] - (k + 1 < kNodes ? c[k] * model.nodes[k + 1] : 0);
    // An envelope that came out upside down is the same fit with the rows turned over.
    double sum = 0;
    for (const double v : model.nodes)
        sum += v;
    const double sign = sum < 0 ? -1 : 1;
    double top = 0;
    for (double& v : model.nodes) {
        v = std::max(v * sign, 0.0);
        top = std::max(top, v);
    }
    if (top <= 0)
        return 1;
    // A node a billionth of the top is silence: left at zero, the frames under it cost the
    // rows' solve nothing (a struck sound's envelope is zero for most of its length, and the
    // tridiagonal solve would leave its nodes there tiny rather than zero).
    for (double& v : model.nodes)
        v = v / top < kSilentNode ? 0 : v / top;
    for (FitRow& row : model.rows) {
        row.c *= top * sign;
        row.d *= top * sign;
    }
    return top * sign;
}

double row_gain(const std::vector<double>& residual, const std::vector<double>& envelope,
                double frequency, std::int32_t rate) {
    Oscillator o(frequency, rate, 0);
    double ss = 0, sc = 0, cc = 0, hs = 0, hc = 0;
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        const double s = envelope[i] * o.sin();
        const double c = envelope[i] * o.cos();
        ss += s * s;
        sc += s * c;
        cc += c * c;
        hs += residual[i] * s;
        hc += residual[i] * c;
        o.next();
    }
    const double det = ss * cc - sc * sc;
    if (det <= 1e-12 * (ss * cc + 1e-300))
        return 0;
    // h' G^-1 h for the 2 x 2 system.
    return (cc * hs * hs - 2 * sc * hs * hc + ss * hc * hc) / det;
}

} // namespace ondulo

#include "synth/analysis/sound_fit.h"

#include "synth/analysis/fit_model.h"
#include "synth/analysis/fit_polish.h"
#include "synth/analysis/fit_solvers.h"
#include "synth/analysis/spectrum_peaks.h"
#include "synth/sound_plan.h"
#include "synth/synthesizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace ondulo {

namespace {

// Alternating steps after each new row, and at the end at most.
constexpr int kStepsPerRow = 4;
constexpr int kFinalSteps = 30;
// The steps end when the residue's energy changes by less than this share.
constexpr double kSettled = 1e-7;
// A row is kept only when it takes at least this share of what was left.
constexpr double kLeastGain = 1e-4;
// A fit whose samples lie this near the file's, on average, is polished.
constexpr double kPolishRms = 2;
// The splits between envelope and rows re-made and compared, the likeliest first.
constexpr std::size_t kSplitsTried = 8;
// Rounding leaves each term within half a step: below this the fit is as near as any.
constexpr double kRoundingRms = 0.75;

struct Stopped {};

class Fitter {
public:
    Fitter(const FitInput& input, int maxRows, const FitProgress& progress)
        : input_(input), maxRows_(std::clamp(maxRows, 1, SampleSettings::kRows)),
          progress_(progress) {}

    SoundFit run();

private:
    // Tells how far the fit has got; throws Stopped when told to stop.
    void report(double fraction) {
        reached_ = fraction;
        if (progress_ && !progress_(fraction))
            throw Stopped{};
    }
    void firstEnvelope();
    double residue(const std::vector<double>& carrier);
    double steps(int count);
    bool addRow();
    ExploredSound rounded(int highestLevel) const;
    std::vector<double> remake(const ExploredSound& sound) const;
    std::vector<int> highestLevels() const;
    FitShortfalls shortfalls(const std::vector<double>& made) const;
    // How far the samples of a fit `snrDb` from the file lie from its own, on average.
    double rmsApart(double snrDb) const {
        double signal = 0;
        for (const double v : input_.samples)
            signal += v * v;
        return std::sqrt(signal / std::pow(10, snrDb / 10) /
                         static_cast<double>(input_.samples.size()));
    }

    const FitInput& input_;
    int maxRows_;
    const FitProgress& progress_;
    SampleSettings format_;
    std::vector<double> x_; ///< the sums the synthesis adds, over the model's frames
    FitModel model_;
    std::vector<double> envelope_;
    std::vector<double> residue_;
    double energy_ = 0;
    double reached_ = 0; ///< the fraction last reported
};

SoundFit Fitter::run() {
    const std::int32_t rate = input_.rate;
    const auto length = static_cast<std::int64_t>(input_.samples.size());
    format_.SampleRate = rate;
    format_.Channels = input_.channels;
    format_.BitsPerSample = input_.bits;
    format_.Duration =
        static_cast<std::int32_t>(std::max<std::int64_t>(1, (length + rate - 1) / rate));
    const std::optional<SoundPlan> plan = plan_sound(format_);
    model_.rate = rate;
    model_.perNode = std::max<std::int64_t>(plan ? plan->samplesPerNode : 1, 1);
    // The sums: 8-bit samples are stored as sum + 127 around 128.
    const double offset = input_.bits == 8 ? 1 : 0;
    x_.assign(static_cast<std::size_t>(model_.frames()), 0.0);
    for (std::size_t i = 0; i < x_.size() && i < input_.samples.size(); ++i)
        x_[i] = input_.samples[i] + offset;
    for (const double v : x_)
        energy_ += v * v;

    report(0);
    firstEnvelope();
    residue_ = x_;
    double left = energy_;
    while (static_cast<int>(model_.rows.size()) < maxRows_ && left > 0) {
        if (!addRow())
            break;
        const double now = steps(kStepsPerRow);
        const double rms = std::sqrt(now / static_cast<double>(x_.size()));
        report(0.8 * static_cast<double>(model_.rows.size()) / maxRows_);
        if (now > left * (1 - kLeastGain)) {
            // It took next to nothing: the sound has no more rows in it.
            model_.rows.pop_back();
            steps(1);
            break;
        }
        left = now;
        if (rms < kRoundingRms)
            break;
    }
    steps(kFinalSteps);
    report(0.85);

    // The split between envelope and rows that rounds best, checked by the synthesis.
    SoundFit best;
    best.snrDb = -std::numeric_limits<double>::infinity();
    std::vector<double> bestMade;
    for (const int highest : highestLevels()) {
        ExploredSound sound = rounded(highest);
        std::vector<double> made = remake(sound);
        const double snr = snr_db(input_.samples, made);
        if (snr > best.snrDb) {
            best.sound = sound;
            best.snrDb = snr;
            bestMade = std::move(made);
        }
        if (std::isinf(best.snrDb))
            break;
    }
    report(0.9);
    // Whole-number steps: the rows' always; the columns' only where rounding alone stands
    // between the fit and the file (a sound from elsewhere gains next to nothing from them,
    // and they take the longest).
    if (!std::isinf(best.snrDb)) {
        polish_fit(best.sound, input_.samples, rmsApart(best.snrDb) < kPolishRms,
                   [this] { report(reached_); });
        bestMade = remake(best.sound);
        best.snrDb = snr_db(input_.samples, bestMade);
    }
    report(0.95);
    best.exact = std::isinf(best.snrDb) && best.snrDb > 0;
    best.shortfalls = best.exact ? FitShortfalls{} : shortfalls(bestMade);
    report(1);
    return best;
}

// A first envelope: each node the loudness of the frames it ends, which the rows then fit.
void Fitter::firstEnvelope() {
    const auto per = static_cast<std::size_t>(model_.perNode);
    double top = 0;
    for (std::size_t k = 0; k < model_.nodes.size(); ++k) {
        double sum = 0;
        for (std::size_t j = 0; j < per; ++j)
            sum += x_[k * per + j] * x_[k * per + j];
        model_.nodes[k] = std::sqrt(sum / static_cast<double>(per));
        top = std::max(top, model_.nodes[k]);
    }
    for (double& v : model_.nodes)
        v = top > 0 ? v / top : 1;
    envelope_ = model_.envelope();
}

// The residue under the envelope and the rows' sum `carrier`, kept; returns its energy.
double Fitter::residue(const std::vector<double>& carrier) {
    double sum = 0;
    for (std::size_t i = 0; i < x_.size(); ++i) {
        residue_[i] = x_[i] - envelope_[i] * carrier[i];
        sum += residue_[i] * residue_[i];
    }
    return sum;
}

// Alternating steps until they settle or `count` are done; returns the residue's energy.
double Fitter::steps(int count) {
    double before = std::numeric_limits<double>::infinity();
    for (int k = 0; k < count; ++k) {
        solve_rows(x_, envelope_, model_);
        std::vector<double> carrier = model_.carrier();
        // The rows come back scaled as the envelope was: their sum with them.
        const double scale = solve_envelope(x_, carrier, model_);
        for (double& v : carrier)
            v *= scale;
        envelope_ = model_.envelope();
        const double now = residue(carrier);
        report(reached_); // a long sound's steps take a while: a stop is heard between them
        if (std::abs(before - now) <= kSettled * energy_)
            return now;
        before = now;
    }
    return before;
}

// The strongest peak left, at the whole hertz near it that takes most of the residue.
bool Fitter::addRow() {
    std::vector<double> taken;
    for (const FitRow& row : model_.rows)
        taken.push_back(row.frequency);
    const std::vector<double> peaks = spectrum_peaks(residue_, model_.rate, 1, taken);
    if (peaks.empty())
        return false;
    const double around = std::round(peaks.front());
    double bestFrequency = around, bestGain = -1;
    for (double f = around - 2; f <= around + 2; ++f) {
        if (f < 1 || f * 2 >= model_.rate ||
            std::find(taken.begin(), taken.end(), f) != taken.end())
            continue;
        const double gain = row_gain(residue_, envelope_, f, model_.rate);
        if (gain > bestGain) {
            bestGain = gain;
            bestFrequency = f;
        }
    }
    if (bestGain <= 0)
        return false;
    model_.rows.push_back({bestFrequency, 0, 0});
    return true;
}

// The highest levels worth trying: those at which the nodes and the amplitudes both lie
// nearest whole levels and per cents, and the full height.
std::vector<int> Fitter::highestLevels() const {
    const double full = static_cast<double>(full_scale(input_.bits));
    std::vector<std::pair<double, int>> costs;
    for (int highest = 1; highest <= 100; ++highest) {
        const double scale = level_node(highest, input_.bits);
        double nodes = 0;
        for (const double n : model_.nodes) {
            const double level = n * scale * 100 / full;
            const double whole = std::clamp(std::round(level), 0.0, 100.0);
            const double d =
                (n * scale - level_node(static_cast<int>(whole), input_.bits)) / (full / 100);
            nodes += d * d;
        }
        double amplitudes = 0;
        for (const FitRow& row : model_.rows) {
            const double a = 100 * std::hypot(row.c, row.d) / scale;
            amplitudes += (a - std::round(a)) * (a - std::round(a));
        }
        costs.push_back(
            {nodes / kPictureColumns +
                 amplitudes / std::max<double>(1, static_cast<double>(model_.rows.size())),
             highest});
    }
    std::sort(costs.begin(), costs.end());
    // Levels that give the same node (8-bit sound has fewer nodes than levels) are one.
    std::vector<int> tried;
    std::vector<std::int16_t> nodes;
    for (const auto& [cost, highest] : costs) {
        const std::int16_t node = level_node(highest, input_.bits);
        if (std::find(nodes.begin(), nodes.end(), node) != nodes.end())
            continue;
        nodes.push_back(node);
        tried.push_back(highest);
        if (tried.size() == kSplitsTried)
            break;
    }
    if (std::find(tried.begin(), tried.end(), 100) == tried.end())
        tried.push_back(100);
    return tried;
}

ExploredSound Fitter::rounded(int highestLevel) const {
    ExploredSound sound;
    sound.settings = format_;
    const double full = static_cast<double>(full_scale(input_.bits));
    const double scale = level_node(highestLevel, input_.bits);
    for (std::size_t k = 0; k < model_.nodes.size(); ++k)
        sound.levels[k] = static_cast<int>(
            std::clamp(std::round(model_.nodes[k] * scale * 100 / full), 0.0, 100.0));
    // The strongest rows first.
    std::vector<FitRow> rows = model_.rows;
    std::sort(rows.begin(), rows.end(), [](const FitRow& a, const FitRow& b) {
        return std::hypot(a.c, a.d) > std::hypot(b.c, b.d);
    });
    // Every row switched on, as a first start has them: a row added later sounds at once.
    for (Harmonic& h : sound.settings.Harmonics)
        h.Enabled = 1;
    // A row whose level rounds to nothing adds nothing to any frame: left out.
    std::size_t used = 0;
    for (const FitRow& row : rows) {
        const double amplitude = std::round(100 * std::hypot(row.c, row.d) / scale);
        if (amplitude < 1)
            break;
        Harmonic& h = sound.settings.Harmonics[used++];
        h.Frequency = static_cast<std::int32_t>(row.frequency);
        h.Amplitude = static_cast<std::int32_t>(amplitude);
        const double degrees = std::atan2(row.d, row.c) * 180 / std::numbers::pi;
        h.Phase = (static_cast<std::int32_t>(std::round(degrees)) % 360 + 360) % 360;
    }
    sound.settings.HarmonicCount = static_cast<std::int32_t>(used);
    return sound;
}

// The first channel of the sound the settings make, as the file's samples.
std::vector<double> Fitter::remake(const ExploredSound& sound) const {
    std::vector<double> made;
    const std::optional<SoundPlan> plan = plan_sound(sound.settings);
    if (!plan)
        return made;
    made.reserve(static_cast<std::size_t>(plan->frames));
    const int shift = input_.bits == 8 ? 24 : 16;
    const auto channels = static_cast<std::size_t>(plan->channels);
    Synthesizer synthesizer(sound.settings, *plan, envelope_nodes(sound.levels, input_.bits));
    synthesizer.runWide([&](const std::int32_t* samples, std::size_t count) {
        for (std::size_t i = 0; i < count; i += channels)
            made.push_back(static_cast<double>(samples[i] >> shift));
    });
    return made;
}

FitShortfalls Fitter::shortfalls(const std::vector<double>& made) const {
    FitShortfalls found;
    const std::vector<double>& x = input_.samples;
    // Loud from the first millisecond: every picture starts from nothing.
    const std::size_t first =
        std::max<std::size_t>(8, static_cast<std::size_t>(input_.rate / 1000));
    const auto rmsOf = [&x](std::size_t from, std::size_t to) {
        double sum = 0;
        to = std::min(to, x.size());
        for (std::size_t i = from; i < to; ++i)
            sum += x[i] * x[i];
        return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
    };
    double loudest = 0;
    for (std::size_t from = 0; from < x.size(); from += first)
        loudest = std::max(loudest, rmsOf(from, from + first));
    found.startAboveZero = loudest > 0 && rmsOf(0, first) > 0.25 * loudest;

    // A residue without tone: neighbouring frames of it hardly alike.
    double same = 0, energy = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        const double r = x[i] - (i < made.size() ? made[i] : 0);
        const double p = x[i - 1] - (i - 1 < made.size() ? made[i - 1] : 0);
        same += r * p;
        energy += r * r;
    }
    const double snr = snr_db(x, made);
    found.noise = snr < 20 && energy > 0 && std::abs(same / energy) < 0.5;

    // Partials apart: each row's amplitude fitted in each quarter of the sound on its own
    // (not in noise, whose rows are chance).
    if (model_.rows.size() >= 2 && !found.noise) {
        constexpr int kParts = 4;
        const std::size_t part = x_.size() / kParts;
        std::vector<std::vector<double>> amplitudes;
        double strongest = 0;
        for (const FitRow& row : model_.rows)
            strongest = std::max(strongest, std::hypot(row.c, row.d));
        const double envelopeTop = *std::max_element(envelope_.begin(), envelope_.end());
        for (int q = 0; q < kParts; ++q) {
            std::vector<double> envelope(envelope_.size(), 0.0);
            double mean = 0;
            for (std::size_t i = q * part; i < (q + 1) * part; ++i) {
                envelope[i] = envelope_[i];
                mean += envelope_[i];
            }
            if (mean / static_cast<double>(part) < 0.1 * envelopeTop)
                continue;
            FitModel quarter = model_;
            solve_rows(x_, envelope, quarter);
            std::vector<double> levels;
            for (const FitRow& row : quarter.rows)
                levels.push_back(std::hypot(row.c, row.d));
            amplitudes.push_back(levels);
        }
        for (std::size_t r = 0; r < model_.rows.size() && amplitudes.size() >= 2; ++r) {
            const double overall = std::hypot(model_.rows[r].c, model_.rows[r].d);
            if (overall < 0.1 * strongest)
                continue;
            double low = std::numeric_limits<double>::infinity(), high = 0;
            for (const auto& levels : amplitudes) {
                low = std::min(low, levels[r] / overall);
                high = std::max(high, levels[r] / overall);
            }
            if (high > 2 * std::max(low, 1e-9))
                found.partialsApart = true;
        }
    }
    return found;
}

} // namespace

double snr_db(const std::vector<double>& original, const std::vector<double>& made) {
    double signal = 0, noise = 0;
    const std::size_t n = std::max(original.size(), made.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double a = i < original.size() ? original[i] : 0;
        const double b = i < made.size() ? made[i] : 0;
        signal += a * a;
        noise += (a - b) * (a - b);
    }
    if (noise == 0)
        return std::numeric_limits<double>::infinity();
    return 10 * std::log10(std::max(signal, 1e-300) / noise);
}

std::optional<SoundFit> fit_sound(const FitInput& input, int maxRows, const FitProgress& progress) {
    try {
        return Fitter(input, maxRows, progress).run();
    } catch (const Stopped&) {
        return std::nullopt;
    }
}

} // namespace ondulo

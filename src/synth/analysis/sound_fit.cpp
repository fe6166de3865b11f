#include "synth/analysis/sound_fit.h"

#include "settings/settings_ranges.h"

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
#include <optional>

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
constexpr double kPolishRms = 40;
// The splits between envelope and rows re-made and compared, the likeliest first.
constexpr std::size_t kSplitsTried = 8;
// The splits given whole-number steps, at most, where rounding alone stands in the way. (At
// 8 bits every split is: rounding leaves the right one no nearer than the others.)
constexpr std::size_t kPolishedSplits = 3;
// Rounding leaves each term within half a step: below this the fit of a 16-bit sound is as
// near as any. (An 8-bit step is a per cent of full scale, as large as a quiet row: there the
// rows are looked for until they take nothing.)
constexpr double kRoundingRms = 0.75;
// Rows in a row that take next to nothing, at most, before no more are looked for.
constexpr int kMostIdle = 3;
// Passes over the rows' frequencies, at most.
constexpr int kRefinePasses = 3;
// Frequencies tried, at most: each solves the rows over the whole sound, so this bounds the
// time the refinement takes per second of sound.
constexpr int kRefineSolves = 24;
// Rows refused (out of range, or taking next to nothing), at most, before no more are looked
// for.
constexpr int kMostRefused = 10;
// A row's level at the envelope's top may come out a little beyond 100 % (a top node raised
// for a start the envelope's ramp cannot make, or, while rows are added, an envelope that
// follows the waveform of the rows not yet there); this far beyond, a row only cancels
// another, or the envelope divides by a slow sine.
constexpr double kFarBeyond = 2;
// A new row this near another (Hz) is tried at its mirror too.
constexpr double kMirrorWithin = 30;
// Rows a hertz beside others tried, at most, and the share of what is left they must leave.
constexpr int kMostCompanions = 3;
constexpr double kCompanionTakes = 0.5;
// The frequencies' glide: its first damping, the most steps, the damping at which it stops.
constexpr double kFirstGlide = 1e-2;
constexpr int kGlideSteps = 60;
constexpr double kStiffestGlide = 1e6;
// Rows added or left out after the polish, at most, and the level of a row that may go.
constexpr int kMostCompletions = 3;
constexpr int kSmallRow = 3;
// Rows exchanged, at most.
constexpr int kMostExchanges = 3;
// Below this share of tone in what is left, the rest is noise.
constexpr double kLeastTone = 0.5;
// Below this SNR, most of the sound is left out.
constexpr double kLittleFitsDb = 6;

struct Stopped {};

bool isExact(const SoundFit& fit) {
    return std::isinf(fit.snrDb) && fit.snrDb > 0;
}

// The rows in use whose level came to nothing left out, the rest moved up.
void dropSilentRows(SampleSettings& s) {
    auto& rows = s.Harmonics;
    const auto end = rows.begin() + rows_counted(s);
    const auto kept =
        std::stable_partition(rows.begin(), end, [](const Harmonic& h) { return h.Amplitude > 0; });
    s.HarmonicCount = static_cast<std::int32_t>(kept - rows.begin());
}

// Whether `x` went beyond full scale on its way here: it wraps around (a leap of more than one
// and a half full scales from one frame to the next, as the synthesis makes when its rows add
// up beyond full scale) or is clipped (three frames in a row at full scale).
bool wentBeyondFull(const std::vector<double>& x, std::int64_t fullScale) {
    const auto full = static_cast<double>(fullScale);
    int atFull = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        atFull = std::abs(x[i]) >= full ? atFull + 1 : 0;
        if (atFull == 3 || (i > 0 && std::abs(x[i] - x[i - 1]) > 1.5 * full))
            return true;
    }
    return false;
}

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
    // `fraction` of the part of the work under way (the first fit, or a second).
    void reportPart(double fraction) { report(span_.first + span_.second * fraction); }
    void firstEnvelope();
    double residue(const std::vector<double>& carrier);
    double step(double glide = 0);
    double steps(int count);
    bool addRow();
    bool withinRange(double beyond) const;
    bool taken(double frequency) const {
        return std::any_of(model_.rows.begin(), model_.rows.end(),
                           [frequency](const FitRow& row) { return row.frequency == frequency; });
    }
    double findRows(bool envelopeAlong);
    SoundFit settle();
    double mirrorRow(const FitModel& before, double left);
    double addCompanions(double left);
    double refineFrequencies(double left, int most = kRefineSolves);
    double glide(double left);
    void completeRows(SoundFit& best);
    std::optional<Harmonic> missingRow(const ExploredSound& sound) const;
    double exchange(double left);
    void restore(const FitModel& model);
    bool pitchMoving() const;
    // The strength of `frequency` in the sound's `count` frames from `first`.
    double strength(std::size_t first, std::size_t count, double frequency) const {
        Oscillator o(frequency, input_.rate, static_cast<std::int64_t>(first));
        double s = 0, c = 0;
        for (std::size_t i = first; i < first + count; ++i, o.next()) {
            s += input_.samples[i] * o.sin();
            c += input_.samples[i] * o.cos();
        }
        return std::hypot(s, c);
    }
    ExploredSound rounded(double scale) const;
    std::vector<double> remake(const ExploredSound& sound) const;
    std::vector<double> scales() const;
    FitShortfalls shortfalls(const std::vector<double>& made) const;
    // How far the samples of a fit `snrDb` from the file lie from its own, on average.
    double rmsApart(double snrDb) const {
        return std::sqrt(signal_ / std::pow(10, snrDb / 10) /
                         static_cast<double>(input_.samples.size()));
    }

    const FitInput& input_;
    int maxRows_;
    const FitProgress& progress_;
    SampleSettings format_;
    std::vector<double> x_; ///< the sums the synthesis adds, over the model's frames
    FitModel model_;
    std::vector<double> refused_; ///< frequencies not tried again: rows out of range or idle
    bool beyondFull_ = false;     ///< the sound itself went beyond full scale: wrapped or clipped
    bool envelopeAlong_ = false;  ///< frequencies are tried with the envelope solved again
    std::pair<double, double> span_{0, 1}; ///< where the part under way starts, and its share
    std::vector<double> envelope_;
    std::vector<double> residue_;
    std::vector<FitModel::Stretch> silent_; ///< where the sound is silent, and so the envelope
    double energy_ = 0;                     ///< of the sums the model fits
    double signal_ = 0;                     ///< of the file's samples
    double reached_ = 0;                    ///< the fraction last reported
};

SoundFit Fitter::run() {
    const std::int32_t rate = input_.rate;
    const auto length = static_cast<std::int64_t>(input_.samples.size());
    format_.SampleRate = rate;
    format_.Channels = input_.channels;
    format_.BitsPerSample = input_.bits;
    // The whole seconds that hold every frame: a second of a rate that is no multiple of the
    // picture's columns makes a few frames less than the rate.
    format_.Duration =
        static_cast<std::int32_t>(std::max<std::int64_t>(1, (length + rate - 1) / rate));
    std::optional<SoundPlan> plan = plan_sound(format_);
    while (plan && plan->frames < length) {
        ++format_.Duration;
        plan = plan_sound(format_);
    }
    model_.rate = rate;
    model_.perNode = std::max<std::int64_t>(plan ? plan->samplesPerNode : 1, 1);
    // The sums: 8-bit samples are stored as sum + 127 around 128.
    const double offset = input_.bits == 8 ? 1 : 0;
    x_.assign(static_cast<std::size_t>(model_.frames()), 0.0);
    for (std::size_t i = 0; i < x_.size() && i < input_.samples.size(); ++i)
        x_[i] = input_.samples[i] + offset;
    for (const double v : x_)
        energy_ += v * v;
    silent_ = model_.silentStretches(x_);
    for (const double v : input_.samples)
        signal_ += v * v;
    beyondFull_ = wentBeyondFull(input_.samples, full_scale(input_.bits));

    report(0);
    findRows(false);
    SoundFit best = settle();
    // At 16 bits a fit that is not exact may hold rows a hertz or two off, with small rows
    // making up for them: the frequencies glided and rows exchanged; where that is not exact
    // either, the rows found again with the envelope solved along with each frequency tried,
    // and glided. The nearest fit is kept. Only where the file is as long as the synthesis
    // makes its seconds, since only then can it come back exact, and where the first fit
    // leaves less than a quarter of the sound (noise, a moving pitch: no rows make them). (The
    // progress goes on from where the first fit left it.)
    const bool synthesisLength = plan && plan->frames == length;
    const auto fitAgain = [&](bool findAgain, double from) {
        if (input_.bits != 16 || !synthesisLength || isExact(best) || best.snrDb < kLittleFitsDb)
            return;
        span_ = {from, 0.025 / 0.9};
        if (findAgain)
            findRows(true);
        exchange(glide(steps(kFinalSteps)));
        SoundFit again = settle();
        if (again.snrDb > best.snrDb)
            best = std::move(again);
    };
    fitAgain(false, 0.9);
    fitAgain(true, 0.925);
    const std::vector<double> bestMade = remake(best.sound);
    report(0.95);
    best.exact = isExact(best);
    best.shortfalls = best.exact ? FitShortfalls{} : shortfalls(bestMade);
    report(1);
    return best;
}

// The model brought within range, rounded to settings and a picture by each split worth
// trying, and given whole-number steps: the nearest to the file.
SoundFit Fitter::settle() {
    // The rows that leave the range, the strongest first, go; the rest fit again.
    while (!withinRange(kFarBeyond) && !model_.rows.empty()) {
        const auto strongest = std::max_element(
            model_.rows.begin(), model_.rows.end(), [](const FitRow& a, const FitRow& b) {
                return std::hypot(a.c, a.d) < std::hypot(b.c, b.d);
            });
        model_.rows.erase(strongest);
        steps(kFinalSteps);
    }
    reportPart(0.85);

    // The splits between envelope and rows, checked by the synthesis, the nearest first. A
    // split whose rows add up beyond full scale, where the sound itself never went beyond it,
    // comes after every split that does not.
    struct Split {
        ExploredSound sound;
        double snrDb;
        bool wraps;
    };
    std::vector<Split> splits;
    for (const double scale : scales()) {
        ExploredSound sound = rounded(scale);
        const std::vector<double> made = remake(sound);
        const bool wraps = !beyondFull_ && wentBeyondFull(made, full_scale(input_.bits));
        splits.push_back({sound, snr_db(input_.samples, made), wraps});
        if (std::isinf(splits.back().snrDb) && splits.back().snrDb > 0)
            break;
    }
    std::stable_sort(splits.begin(), splits.end(), [](const Split& a, const Split& b) {
        return std::pair{!a.wraps, a.snrDb} > std::pair{!b.wraps, b.snrDb};
    });
    reportPart(0.9);
    SoundFit best;
    best.sound = splits.front().sound;
    best.snrDb = splits.front().snrDb;
    // Whole-number steps: the rows' always; the columns' only where rounding alone stands
    // between the fit and the file (a sound from elsewhere gains next to nothing from them,
    // and they take the longest). Where it does, the next splits too, while none is exact: at
    // 8 bits the nearest before the steps may not be the one they make exact.
    const bool near = rmsApart(best.snrDb) < kPolishRms;
    const std::size_t polished = input_.bits == 8 ? splits.size() : kPolishedSplits;
    for (std::size_t k = 0; k < splits.size() && k < (near ? polished : 1); ++k) {
        if (std::isinf(best.snrDb) || splits[k].wraps ||
            (k > 0 && rmsApart(splits[k].snrDb) >= kPolishRms))
            break;
        ExploredSound sound = splits[k].sound;
        polish_fit(sound, input_.samples, near, [this] { report(reached_); });
        dropSilentRows(sound.settings);
        const double snr = snr_db(input_.samples, remake(sound));
        if (k == 0 || snr > best.snrDb) {
            best.sound = sound;
            best.snrDb = snr;
        }
    }
    if (near && !isExact(best))
        completeRows(best);
    return best;
}

// What the synthesis of a near fit leaves holds no rounding of the rows it has: a row too
// quiet to stand above the rounding of the loud ones (an 8-bit row of a per cent or two)
// stands out there. A row is added at its strongest peak, or a row of a few per cent left
// out, whichever the polished result comes nearest by, while it comes nearer.
void Fitter::completeRows(SoundFit& best) {
    for (int k = 0; k < kMostCompletions && !isExact(best); ++k) {
        const SampleSettings& s = best.sound.settings;
        std::vector<ExploredSound> tries;
        for (int r = 0; r < rows_counted(s); ++r)
            if (s.Harmonics[static_cast<std::size_t>(r)].Amplitude <= kSmallRow) {
                ExploredSound without = best.sound;
                without.settings.Harmonics[static_cast<std::size_t>(r)].Amplitude = 0;
                dropSilentRows(without.settings);
                tries.push_back(without);
            }
        if (rows_counted(s) < SampleSettings::kRows)
            if (const std::optional<Harmonic> row = missingRow(best.sound)) {
                ExploredSound with = best.sound;
                with.settings.Harmonics[static_cast<std::size_t>(rows_counted(s))] = *row;
                ++with.settings.HarmonicCount;
                tries.push_back(with);
            }
        bool nearer = false;
        for (ExploredSound& sound : tries) {
            polish_fit(sound, input_.samples, true, [this] { report(reached_); });
            dropSilentRows(sound.settings);
            const double snr = snr_db(input_.samples, remake(sound));
            if (snr > best.snrDb) {
                best.sound = sound;
                best.snrDb = snr;
                nearer = true;
            }
        }
        if (!nearer)
            break;
    }
}

// The row at the strongest peak of what the synthesis of `sound` leaves (at the whole hertz
// near it that takes most), its level and phase under the sound's own envelope; none where
// nothing is left or the row rounds to nothing.
std::optional<Harmonic> Fitter::missingRow(const ExploredSound& sound) const {
    const SampleSettings& s = sound.settings;
    const std::vector<double> made = remake(sound);
    std::vector<double> left(x_.size(), 0.0);
    for (std::size_t i = 0; i < input_.samples.size() && i < made.size(); ++i)
        left[i] = input_.samples[i] - made[i];
    std::vector<double> taken;
    for (int r = 0; r < rows_counted(s); ++r)
        taken.push_back(s.Harmonics[static_cast<std::size_t>(r)].Frequency);
    const std::vector<double> peaks = spectrum_peaks(left, input_.rate, 1, taken);
    if (peaks.empty())
        return std::nullopt;
    // The envelope in samples: a row's c and d under it are its level over 100.
    FitModel model = model_;
    const EnvelopeNodes nodes = envelope_nodes(sound.levels, input_.bits);
    for (int k = 0; k < kPictureColumns; ++k)
        model.nodes[static_cast<std::size_t>(k)] = nodes[k];
    const std::vector<double> envelope = model.envelope();
    double bestGain = 0;
    std::optional<Harmonic> found;
    for (double f = std::round(peaks.front()) - 1; f <= std::round(peaks.front()) + 1; ++f) {
        if (f < 1 || f * 2 >= input_.rate ||
            std::find(taken.begin(), taken.end(), f) != taken.end())
            continue;
        const double gain = row_gain(left, envelope, f, input_.rate);
        if (gain <= bestGain)
            continue;
        model.rows = {{f, 0, 0}};
        solve_rows(left, envelope, model);
        const FitRow& row = model.rows.front();
        const double amplitude = std::min(std::round(100 * std::hypot(row.c, row.d)), 100.0);
        if (amplitude < 1)
            continue;
        bestGain = gain;
        const double degrees = std::atan2(row.d, row.c) * 180 / std::numbers::pi;
        found = Harmonic{static_cast<std::int32_t>(f), static_cast<std::int32_t>(amplitude),
                         (static_cast<std::int32_t>(std::round(degrees)) % 360 + 360) % 360, 1};
    }
    return found;
}

// Rows added one at a time at the strongest peak left, each set right as it comes, until they
// take nothing more or the rest is rounding; returns what the rows and envelope leave.
// `envelopeAlong`: the envelope is solved again with each frequency tried.
double Fitter::findRows(bool envelopeAlong) {
    model_.rows.clear();
    refused_.clear();
    envelopeAlong_ = envelopeAlong;
    firstEnvelope();
    residue_ = x_;
    double left = energy_;
    int idle = 0; // rows in a row that took next to nothing
    while (static_cast<int>(model_.rows.size()) < maxRows_ && left > 0) {
        const FitModel before = model_;
        if (!addRow())
            break;
        const double now = mirrorRow(before, steps(kStepsPerRow));
        if (!withinRange(kFarBeyond)) {
            // Rows that only cancel each other out (or an envelope that divides by a slow
            // sine) make the sound from levels no settings mean: that row is not taken.
            refused_.push_back(model_.rows.back().frequency);
            restore(before);
            if (static_cast<int>(refused_.size()) >= kMostRefused)
                break;
            continue;
        }
        const double rms = std::sqrt(now / static_cast<double>(x_.size()));
        reportPart(0.8 * static_cast<double>(model_.rows.size()) / maxRows_);
        if (now > left * (1 - kLeastGain)) {
            // It took next to nothing: a peak of what rounding left (a strong row's harmonics
            // at 8 bits), or the sound has no more rows in it.
            refused_.push_back(model_.rows.back().frequency);
            restore(before);
            if (++idle >= kMostIdle)
                break;
            continue;
        }
        idle = 0;
        // A row a hertz off makes the next rows make up for it: each set right as it comes,
        // two tries a row.
        left = model_.rows.size() >= 2
                   ? refineFrequencies(now, 2 * static_cast<int>(model_.rows.size()))
                   : now;
        if (input_.bits == 16 && rms < kRoundingRms)
            break;
    }
    const double settled = addCompanions(steps(kFinalSteps));
    if (std::sqrt(settled / static_cast<double>(x_.size())) < kRoundingRms)
        return settled;
    refineFrequencies(settled);
    return steps(kFinalSteps);
}

// Two rows a few hertz apart beat, and the envelope follows the beat: what the first leaves
// then peaks on its other side, at the mirror of the second. A row that comes near another
// is tried at its mirror too (`before`: the model without it); the nearer fit is kept.
double Fitter::mirrorRow(const FitModel& before, double left) {
    const double f = model_.rows.back().frequency;
    const auto nearest = std::min_element(
        model_.rows.begin(), model_.rows.end() - 1, [f](const FitRow& a, const FitRow& b) {
            return std::abs(a.frequency - f) < std::abs(b.frequency - f);
        });
    if (nearest == model_.rows.end() - 1 || std::abs(nearest->frequency - f) > kMirrorWithin)
        return left;
    const double mirror = 2 * nearest->frequency - f;
    if (mirror < 1 || mirror * 2 >= model_.rate || taken(mirror))
        return left;
    const FitModel first = model_;
    FitModel mirrored = before;
    mirrored.rows.push_back({mirror, 0, 0});
    restore(mirrored);
    const double other = steps(kStepsPerRow);
    if (other < left)
        return other;
    restore(first);
    return left;
}

// Two rows a hertz apart beat once or twice over the sound: the envelope follows the beat so
// closely that what the first leaves shows no peak for the second. Where the rows leave more
// than rounding, a companion a hertz either side of each row is tried, and the one that takes
// most is kept while it takes at least half of what is left.
double Fitter::addCompanions(double left) {
    for (int added = 0;
         added < kMostCompanions && static_cast<int>(model_.rows.size()) < maxRows_ &&
         std::sqrt(left / static_cast<double>(x_.size())) >= kRoundingRms;
         ++added) {
        const FitModel base = model_;
        FitModel best = base;
        double bestLeft = left;
        for (const FitRow& row : base.rows)
            for (const double f : {row.frequency - 1, row.frequency + 1}) {
                if (f < 1 || f * 2 >= model_.rate || taken(f))
                    continue;
                FitModel trial = base;
                trial.rows.push_back({f, 0, 0});
                restore(trial);
                const double now = steps(kStepsPerRow);
                if (now < bestLeft && withinRange(kFarBeyond)) {
                    bestLeft = now;
                    best = model_;
                }
            }
        if (!(bestLeft < left * kCompanionTakes)) {
            restore(base);
            break;
        }
        restore(best);
        left = steps(kFinalSteps);
    }
    return left;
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

// One alternating step: the rows with the envelope held (their frequencies too, damped by
// `glide`, where it is above 0), then the envelope with the rows held; returns the residue's
// energy.
double Fitter::step(double glide) {
    solve_rows(x_, envelope_, model_, glide);
    std::vector<double> carrier = model_.carrier(silent_);
    // The rows come back scaled as the envelope was: their sum with them.
    const double scale = solve_envelope(x_, carrier, model_);
    for (double& v : carrier)
        v *= scale;
    envelope_ = model_.envelope();
    const double now = residue(carrier);
    report(reached_); // a long sound's steps take a while: a stop is heard between them
    return now;
}

// Alternating steps until they settle or `count` are done; returns the residue's energy.
double Fitter::steps(int count) {
    double before = std::numeric_limits<double>::infinity();
    for (int k = 0; k < count; ++k) {
        const double now = step();
        if (std::abs(before - now) <= kSettled * energy_)
            return now;
        before = now;
    }
    return before;
}

// The strongest peak left, at the whole hertz near it that takes most of the residue.
bool Fitter::addRow() {
    std::vector<double> taken = refused_;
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

// Whether each row's level at the envelope's top stays within `beyond` times 100 %.
bool Fitter::withinRange(double beyond) const {
    // Half a per cent over: a level of exactly full scale comes back a little either side.
    const double full = 1.005 * static_cast<double>(full_scale(input_.bits));
    double top = 0;
    for (const double node : model_.nodes)
        top = std::max(top, std::abs(node));
    return std::all_of(model_.rows.begin(), model_.rows.end(), [&](const FitRow& row) {
        const double a = top * std::hypot(row.c, row.d);
        return std::isfinite(a) && a <= beyond * full;
    });
}

// Each row's frequency moved a hertz at a time, either way, while the rows (solved again) leave
// less: the peaks of partials near each other under a short envelope (a struck sound's) lie
// between their frequencies, and the first choice may be a hertz off. With `envelopeAlong_`,
// the envelope is solved again with each try: held, it has followed the first choice's error,
// and the right frequency under it may leave more.
double Fitter::refineFrequencies(double left, int most) {
    int solves = 0;
    for (int pass = 0; pass < kRefinePasses && solves < most; ++pass) {
        bool moved = false;
        for (std::size_t r = 0; r < model_.rows.size(); ++r)
            for (const double step : {-1.0, 1.0})
                for (;;) {
                    const double f = model_.rows[r].frequency + step;
                    if (solves++ >= most || f < 1 || f * 2 >= model_.rate || taken(f))
                        break;
                    const FitModel kept = model_;
                    model_.rows[r].frequency = f;
                    double now = 0;
                    if (envelopeAlong_) {
                        now = steps(kStepsPerRow);
                    } else {
                        solve_rows(x_, envelope_, model_);
                        now = residue(model_.carrier(silent_));
                        report(reached_);
                    }
                    if (!(now < left * (1 - kLeastGain))) {
                        // Held, the envelope is as it was; what is left is worked out anew.
                        if (envelopeAlong_)
                            restore(kept);
                        else
                            model_ = kept;
                        break;
                    }
                    left = now;
                    moved = true;
                }
        if (!moved)
            break;
        left = steps(kStepsPerRow);
    }
    return residue(model_.carrier(silent_));
}

// The rows' frequencies let go of whole hertz and moved together, with the envelope solved
// between the moves, while they leave less; then brought to the nearest whole hertz and
// settled. Rows a hertz or two off with small rows making up for them are a fit no single
// move of a hertz improves: moved together, by fractions, they find the rows' own.
double Fitter::glide(double left) {
    double damping = kFirstGlide;
    for (int k = 0; k < kGlideSteps && damping < kStiffestGlide; ++k) {
        const FitModel kept = model_;
        const double now = step(damping);
        const bool apart =
            std::all_of(model_.rows.begin(), model_.rows.end(), [&](const FitRow& r) {
                return r.frequency >= 1 && r.frequency * 2 < model_.rate;
            });
        if (apart && now < left) {
            const bool settled = left - now <= kSettled * energy_;
            left = now;
            damping /= 3;
            if (settled)
                break;
        } else {
            restore(kept);
            damping *= 10;
        }
    }
    std::vector<double> whole;
    std::vector<FitRow> rows;
    for (FitRow row : model_.rows) {
        row.frequency =
            std::clamp(std::round(row.frequency), 1.0, std::ceil(model_.rate / 2.0) - 1);
        // Two rows come to one hertz: one row.
        if (std::find(whole.begin(), whole.end(), row.frequency) != whole.end())
            continue;
        whole.push_back(row.frequency);
        rows.push_back(row);
    }
    model_.rows = rows;
    return steps(kFinalSteps);
}

// The weakest row taken out and a row put in at the strongest peak then left, frequencies
// glided again, while that leaves less: a row the glide found no use for (a small one making
// up for a row not found) gives its place to one it missed.
double Fitter::exchange(double left) {
    refused_.clear();
    for (int k = 0; k < kMostExchanges && model_.rows.size() > 1; ++k) {
        const FitModel before = model_;
        if (static_cast<int>(model_.rows.size()) >= maxRows_) {
            const auto weakest = std::min_element(
                model_.rows.begin(), model_.rows.end(), [](const FitRow& a, const FitRow& b) {
                    return std::hypot(a.c, a.d) < std::hypot(b.c, b.d);
                });
            refused_.push_back(weakest->frequency);
            model_.rows.erase(weakest);
            restore(model_);
            steps(kStepsPerRow);
        }
        if (!addRow()) {
            restore(before);
            break;
        }
        const double now = glide(steps(kStepsPerRow));
        if (!(now < left * (1 - kLeastGain)) || !withinRange(kFarBeyond)) {
            restore(before);
            break;
        }
        left = now;
    }
    return left;
}

// Back to `model`: its envelope and what it leaves.
void Fitter::restore(const FitModel& model) {
    model_ = model;
    envelope_ = model_.envelope();
    residue(model_.carrier(silent_));
}

// The scales worth trying: those of the highest levels at which the nodes and the amplitudes
// both lie nearest whole levels and per cents, and the full height.
std::vector<double> Fitter::scales() const {
    const double full = static_cast<double>(full_scale(input_.bits));
    std::vector<std::pair<double, int>> costs;
    double strongest = 0;
    for (const FitRow& row : model_.rows)
        strongest = std::max(strongest, std::hypot(row.c, row.d));
    for (int highest = 1; highest <= 100; ++highest) {
        const double scale = level_node(highest, input_.bits);
        // A row's level is at most 100 %.
        if (highest < 100 && 100 * strongest / scale > 100.5)
            continue;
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
    std::vector<double> scales;
    for (const int highest : tried)
        scales.push_back(level_node(highest, input_.bits));
    const double height = level_node(100, input_.bits);
    if (std::find(tried.begin(), tried.end(), 100) == tried.end())
        scales.push_back(height);
    // A row beyond 100 % at the full height (under a top node raised for a start the
    // envelope's ramp cannot make): the row at 100 %, and the nodes above it cut at the top.
    if (100 * strongest / height > 100.5)
        scales.push_back(strongest);
    return scales;
}

// The settings and picture of the fit with the envelope's nodes times `scale` as the picture's
// levels and the rows the other way.
ExploredSound Fitter::rounded(double scale) const {
    ExploredSound sound;
    sound.settings = format_;
    const double full = static_cast<double>(full_scale(input_.bits));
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
        const double amplitude =
            std::min(std::round(100 * std::hypot(row.c, row.d) / scale), 100.0);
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

    // A residue without tone (a spectrum with no peaks above the bins around them), where no
    // moving pitch smears the tones.
    const double snr = snr_db(x, made);
    found.pitchMoving = pitchMoving();
    if (snr < 20 && !found.pitchMoving) {
        std::vector<double> left(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            left[i] = x[i] - (i < made.size() ? made[i] : 0);
        found.noise = tonal_share(left, input_.rate) < kLeastTone;
    }
    found.littleFits = snr < kLittleFitsDb;

    // Partials apart: the strength of each strong row's frequency in the sound itself, against
    // the strongest's, in each loud quarter (not in noise, whose rows are chance, nor where the
    // pitch moves from row to row). Rows near a stronger one (a pair that beats, a vibrato's
    // sidebands) are one.
    if (model_.rows.size() >= 2 && !found.noise && !found.pitchMoving) {
        std::vector<FitRow> rows = model_.rows;
        std::sort(rows.begin(), rows.end(), [](const FitRow& a, const FitRow& b) {
            return std::hypot(a.c, a.d) > std::hypot(b.c, b.d);
        });
        const double strongest = std::hypot(rows.front().c, rows.front().d);
        std::vector<double> partials;
        for (const FitRow& row : rows)
            if (std::hypot(row.c, row.d) >= 0.05 * strongest &&
                std::none_of(partials.begin(), partials.end(), [&row](double f) {
                    return std::abs(f - row.frequency) < std::max(10.0, 0.05 * f);
                }))
                partials.push_back(row.frequency);
        constexpr std::size_t kParts = 4;
        const std::size_t part = x.size() / kParts;
        std::vector<double> loudness(kParts, 0.0);
        for (std::size_t q = 0; q < kParts; ++q)
            for (std::size_t i = q * part; i < (q + 1) * part; ++i)
                loudness[q] += x[i] * x[i];
        const double loudest = *std::max_element(loudness.begin(), loudness.end());
        for (std::size_t k = 1; k < partials.size() && !found.partialsApart; ++k) {
            double low = std::numeric_limits<double>::infinity(), high = 0;
            for (std::size_t q = 0; q < kParts; ++q) {
                if (loudness[q] < 0.01 * loudest)
                    continue;
                const double ratio = strength(q * part, part, partials[k]) /
                                     std::max(strength(q * part, part, partials.front()), 1e-9);
                low = std::min(low, ratio);
                high = std::max(high, ratio);
            }
            found.partialsApart = high > 2 * std::max(low, 1e-9);
        }
    }
    return found;
}

// A pitch that moves: the strongest peak of short pieces of the sound (its loud ones, at
// most kPieces spread over it) goes on from piece to piece, each within 20 % of the one
// before, over more than a whole tone. The peaks of noise leap about; a vibrato swings within
// a semitone; a steady sound's leap between its partials moves no pitch.
bool Fitter::pitchMoving() const {
    constexpr std::size_t kPieces = 32;
    const std::vector<double>& x = input_.samples;
    const auto piece = static_cast<std::size_t>(input_.rate / 25); // 40 ms
    if (x.size() < 3 * piece)
        return false;
    const std::size_t pieces = std::min(kPieces, x.size() / piece);
    const std::size_t stride = (x.size() - piece) / (pieces - 1);
    std::vector<double> loudness(pieces, 0.0);
    for (std::size_t p = 0; p < pieces; ++p)
        for (std::size_t i = p * stride; i < p * stride + piece; ++i)
            loudness[p] += x[i] * x[i];
    const double loudest = *std::max_element(loudness.begin(), loudness.end());
    std::vector<double> peaks;
    for (std::size_t p = 0; p < pieces; ++p) {
        if (loudness[p] < 0.01 * loudest)
            continue;
        const auto from = x.begin() + static_cast<std::ptrdiff_t>(p * stride);
        const std::vector<double> peak =
            spectrum_peaks(std::vector<double>(from, from + static_cast<std::ptrdiff_t>(piece)),
                           input_.rate, 1, {});
        if (!peak.empty())
            peaks.push_back(std::log(peak.front()));
    }
    if (peaks.size() < 3)
        return false;
    // The widest range of a run of pieces each near the one before (a leap between two
    // partials of a steady sound starts a run anew).
    std::size_t near = 0, first = 0;
    double widest = 0;
    for (std::size_t k = 1; k < peaks.size(); ++k) {
        if (std::abs(peaks[k] - peaks[k - 1]) >= std::log(1.2)) {
            first = k;
            continue;
        }
        ++near;
        const auto [low, high] =
            std::minmax_element(peaks.begin() + static_cast<std::ptrdiff_t>(first),
                                peaks.begin() + static_cast<std::ptrdiff_t>(k + 1));
        widest = std::max(widest, *high - *low);
    }
    return near >= (peaks.size() - 1) * 3 / 4 && widest > std::log(1.12);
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
        SoundFit fit = Fitter(input, maxRows, progress).run();
        fit.inputGainDb = input.gainDb;
        return fit;
    } catch (const Stopped&) {
        return std::nullopt;
    }
}

} // namespace ondulo

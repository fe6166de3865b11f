#include "synth/analysis/fit_polish.h"

#include "settings/settings_ranges.h"

#include "synth/engine/frame_sums.h"
#include "synth/engine/instruction_set.h"
#include "synth/sample_stats.h"
#include "synth/sound_plan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace ondulo {

namespace {

// Passes over the levels and rows, at most: each goes on while the one before left less.
constexpr int kPasses = 8;
constexpr int kWidestMove = 4;
constexpr std::size_t kChunk = 8192;

class Polisher {
public:
    Polisher(ExploredSound& sound, const std::vector<double>& original,
             const std::function<void()>& between)
        : sound_(sound), original_(original), between_(between), set_(fastest_instruction_set()),
          envelope_(kChunk), sums_(kChunk) {
        plan_ = *plan_sound(sound.settings);
        bits_ = sound.settings.BitsPerSample;
        nodes_ = envelope_nodes(sound.levels, bits_);
        rows_ = term_rows(sound.settings, plan_.sampleRate);
    }

    double run(bool withLevels) {
        double total = error(0, plan_.frames);
        for (int pass = 0; pass < kPasses && total > 0; ++pass) {
            const double before = total;
            if (withLevels)
                levels();
            total = rows(error(0, plan_.frames));
            if (total >= before)
                break;
        }
        return total;
    }

private:
    // The squared error of frames [first, first + count).
    double error(std::int64_t first, std::int64_t count) {
        if (between_)
            between_();
        double sum = 0;
        for (std::int64_t done = 0; done < count;) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, count - done));
            frame_sums(set_, nodes_, plan_.samplesPerNode, rows_, first + done, n, envelope_.data(),
                       sums_.data());
            for (std::size_t f = 0; f < n; ++f) {
                const auto at = static_cast<std::size_t>(first + done) + f;
                const auto made = static_cast<double>(sample_of_sum(sums_[f], bits_ / 8));
                const double d = (at < original_.size() ? original_[at] : 0) - made;
                sum += d * d;
            }
            done += static_cast<std::int64_t>(n);
        }
        return sum;
    }

    // Each column's level by one; then two to four neighbouring columns together, all the
    // same way or the first or the last the other way (where one column alone makes too small
    // a difference to tell: a quiet tail of 8-bit sound), judged on the frames their nodes
    // shape.
    void levels() {
        for (int width = 1; width <= kWidestMove; ++width)
            for (int k = 0; k + width <= kPictureColumns; ++k)
                for (const int odd : {-1, 0, width - 1}) {
                    if (odd >= 0 && width == 1)
                        continue;
                    if (moveLevels(k, k + width, odd))
                        break;
                }
    }

    // Columns [from, to) by one up or down (a column alone by up to three), column `from + odd`
    // (if any) the other way, where that helps.
    bool moveLevels(int from, int to, int odd) {
        const std::int64_t per = plan_.samplesPerNode;
        const std::int64_t first = from * per;
        const std::int64_t count =
            std::min<std::int64_t>((to - from + 1) * per, plan_.frames - first);
        std::array<int, kWidestMove> kept{};
        for (int k = from; k < to; ++k)
            kept[static_cast<std::size_t>(k - from)] = sound_.levels[static_cast<std::size_t>(k)];
        const double best = error(first, count);
        // A column alone is moved by up to three levels: at 8 bits a node a step off may leave
        // no less than where it was, where two steps make the sound exact.
        static constexpr std::array kAlone{-1, 1, -2, 2, -3, 3};
        static constexpr std::array kTogether{-1, 1};
        const std::span<const int> steps =
            to - from == 1 ? std::span<const int>(kAlone) : std::span<const int>(kTogether);
        for (const int step : steps) {
            bool changed = false;
            for (int k = from; k < to; ++k) {
                const int by = k - from == odd ? -step : step;
                const int level = std::clamp(kept[static_cast<std::size_t>(k - from)] + by, 0, 100);
                changed = changed || level_node(level, bits_) != nodes_[k];
                setLevel(k, level);
            }
            if (changed && error(first, count) < best)
                return true;
            for (int k = from; k < to; ++k)
                setLevel(k, kept[static_cast<std::size_t>(k - from)]);
        }
        return false;
    }

    void setLevel(int k, int level) {
        sound_.levels[static_cast<std::size_t>(k)] = level;
        nodes_.set(k, level_node(level, bits_));
    }

    // Each row's amplitude and phase by one, judged on the whole sound.
    double rows(double total) {
        for (int r = 0; r < rows_counted(sound_.settings) && total > 0; ++r) {
            Harmonic& h = sound_.settings.Harmonics[static_cast<std::size_t>(r)];
            for (std::int32_t Harmonic::*field : {&Harmonic::Amplitude, &Harmonic::Phase})
                for (const int step : {-1, 1}) {
                    const std::int32_t kept = h.*field;
                    h.*field = field == &Harmonic::Phase ? (kept + step + 360) % 360 : kept + step;
                    if (h.Amplitude != level_in_range(h.Amplitude)) {
                        h.*field = kept;
                        continue;
                    }
                    rows_ = term_rows(sound_.settings, plan_.sampleRate);
                    const double now = error(0, plan_.frames);
                    if (now < total) {
                        total = now;
                        break;
                    }
                    h.*field = kept;
                    rows_ = term_rows(sound_.settings, plan_.sampleRate);
                }
        }
        return total;
    }

    ExploredSound& sound_;
    const std::vector<double>& original_;
    const std::function<void()>& between_;
    InstructionSet set_;
    SoundPlan plan_;
    int bits_ = 16;
    EnvelopeNodes nodes_;
    std::vector<TermRow> rows_;
    std::vector<double> envelope_;
    std::vector<std::uint32_t> sums_;
};

} // namespace

double polish_fit(ExploredSound& sound, const std::vector<double>& original, bool levels,
                  const std::function<void()>& between) {
    if (!plan_sound(sound.settings))
        return 0;
    return Polisher(sound, original, between).run(levels);
}

} // namespace ondulo

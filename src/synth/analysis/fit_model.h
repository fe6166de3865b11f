#pragma once

#include "synth/envelope_nodes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ondulo {

/// One sine of a fit, before it is rounded to a row of the settings:
/// a sin(θ + φ) = c sin θ + d cos θ, θ = 2π frequency (i + 1) / rate at frame i.
struct FitRow {
    double frequency = 0; ///< Hz, whole
    double c = 0;
    double d = 0;
};

/// The sound as the synthesis makes it, in real numbers: an envelope of 441 nodes (the one
/// before the first is 0), each reached `perNode` frames after the one before and joined to it
/// by a straight line, times the sum of the rows' sines.
struct FitModel {
    std::int32_t rate = 0;
    std::int64_t perNode = 1;
    std::vector<FitRow> rows;
    std::array<double, kPictureColumns> nodes{};

    std::int64_t frames() const { return perNode * kPictureColumns; }
    /// The envelope at every frame.
    std::vector<double> envelope() const;
    /// Frames [first, second).
    using Stretch = std::pair<std::size_t, std::size_t>;
    /// The rows' sines added up at every frame (the envelope left out); 0 in the `silent`
    /// stretches (in order, apart), where the sound is silent and so is the envelope.
    std::vector<double> carrier(const std::vector<Stretch>& silent = {}) const;
    /// The stretches where `x` is silent, each short of the frames where it sounds by the
    /// frames two nodes shape (no node that shapes a sounding frame lies within one); none
    /// shorter than a few hundred frames.
    std::vector<Stretch> silentStretches(const std::vector<double>& x) const;
};

/// Silent frames in a row, at least, from which the rows' sines are started again past them
/// rather than turned through.
inline constexpr std::size_t kShortestSilence = 256;

/// Rotating sines: sin and cos of ω (i + 1) for consecutive frames i, by a rotation each frame,
/// anchored again on std::sin and std::cos every few thousand frames so that no error builds up.
class Oscillator {
public:
    Oscillator(double frequency, std::int32_t rate, std::int64_t first);
    double sin() const { return s_; }
    double cos() const { return c_; }
    // Inline: it runs for every row at every frame of every solve.
    void next() {
        ++index_;
        if (++sinceAnchor_ == kAnchorFrames) {
            anchor();
            return;
        }
        const double s = s_ * rc_ + c_ * rs_;
        c_ = c_ * rc_ - s_ * rs_;
        s_ = s;
    }

private:
    static constexpr int kAnchorFrames = 4096;
    void anchor();
    double omega_;
    std::int64_t index_;
    double s_ = 0, c_ = 1, rs_ = 0, rc_ = 1;
    int sinceAnchor_ = 0;
};

} // namespace ondulo

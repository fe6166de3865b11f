#pragma once

#include "synth/explore/sound_explorer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace ondulo {

/// A sound to fit: one channel (the mid of two), as the file's signed samples at `bits` (8-bit
/// samples centred on 0), and the shape the fitted settings take over.
struct FitInput {
    std::vector<double> samples;
    std::int32_t rate = 0;
    std::int32_t channels = 1; ///< 1 or 2: the settings' channels
    std::int32_t bits = 16;    ///< 8 or 16
    /// The frames the file's header promised where it holds fewer (a file cut short), else 0.
    std::int64_t promisedFrames = 0;
    /// What the reader took off a sound that went beyond full scale (a float file may hold
    /// anything), in dB (negative), else 0: the fit is of the sound made that much quieter.
    double gainDb = 0;
};

/// What of a sound the settings cannot carry, as far as the fit can tell.
struct FitShortfalls {
    bool noise = false;          ///< a residue without tone
    bool partialsApart = false;  ///< partials that rise and fall apart, not under one envelope
    bool startAboveZero = false; ///< loud at once, where every picture starts from nothing
    bool pitchMoving = false;    ///< a pitch that moves, where every row keeps its frequency
    bool littleFits = false;     ///< the fit leaves most of the sound out
    bool operator==(const FitShortfalls&) const = default;
};

/// A fitted sound: the settings and picture that re-make it, and how near they come.
struct SoundFit {
    ExploredSound sound;
    bool exact = false; ///< the settings re-make the file's samples, every one
    double snrDb = 0;   ///< the re-made sound against the original, the whole length of either
    FitShortfalls shortfalls;
    double inputGainDb = 0; ///< the input's `gainDb`: fitted that much quieter than the file
};

/// Told how far the fit has got (0 to 1); returns false to stop it.
using FitProgress = std::function<bool(double fraction)>;

/// The longest sound fitted, in frames (whatever the rate): the fit keeps a few copies of the
/// sound as doubles, about 60 bytes a frame at its peak, so this bounds it near 500 MB.
constexpr std::int64_t kLongestFitFrames = 8'000'000;

/// Fits `input` with at most `maxRows` rows (1 to 10): whole-hertz frequencies from the peaks
/// of what is left to fit, one at a time; the rows' amplitudes and phases and the envelope's
/// nodes by alternating least squares; then the split between the envelope's height and the
/// rows' amplitudes that rounds best to whole levels and per cents, checked by re-making the
/// sound with the synthesis. Duration: the whole seconds that hold the sound. Nothing when
/// `progress` stops it. `input` must hold a sound the settings can be made for (see
/// `read_fit_input`).
std::optional<SoundFit> fit_sound(const FitInput& input, int maxRows = 10,
                                  const FitProgress& progress = {});

/// The signal-to-noise ratio of `made` against `original`, in dB, the shorter taken as silent
/// past its end; +inf when they are the same.
double snr_db(const std::vector<double>& original, const std::vector<double>& made);

} // namespace ondulo

#pragma once

#include "synth/engine/sine_term.h"
#include "synth/engine/term_kernel.h"

#include <cstdint>
#include <vector>

namespace ondulo {

struct PreviewSound;

/// One note of the instrument as the audio side plays it: a sound at a transposition, where it
/// is in the sound, and its level. Every change of level is a ramp over the fade's length, so
/// that no start, stop or change clicks. Plain data: the engine copies voices into the state
/// it saves for each block.
struct Voice {
    const PreviewSound* sound = nullptr;
    const std::vector<TermRow>* rows = nullptr; ///< the sound's rows at `semitones`
    std::int64_t position = 0;                  ///< the next frame of the sound
    /// The SampleIndex whose sines the next frame has: position + 1, as in the file, until a
    /// bend makes it run faster or slower than the frames.
    double clock = 1;
    std::int32_t key = 0;     ///< the key that started it, to stop it
    std::int8_t source = 0;   ///< who started it: the window or a MIDI input
    std::uint8_t channel = 0; ///< the source's channel
    std::int32_t semitones = 0;
    /// Every row's frequency factor now: 1, or gliding towards its source's bend.
    double pace = 1;
    std::uint32_t age = 0;  ///< larger for the newer
    float velocity = 1;     ///< the note's level
    float gain = 0;         ///< the ramp's level now
    float target = 1;       ///< where the ramp goes
    float step = 0;         ///< how far the ramp goes each frame
    bool releasing = false; ///< fading out, gone at 0

    /// The ramp's level after one more frame.
    float advance() {
        if (gain != target) {
            gain += step;
            if ((step > 0 && gain >= target) || (step < 0 && gain <= target))
                gain = target;
        }
        return gain;
    }
    /// Whether it plays the sound's own samples: at its own pitch, never bent, so that a pass
    /// of its loop is Start's bytes and joins to the next as the file does.
    bool exact() const {
        return semitones == 0 && pace == 1 && clock == static_cast<double>(position + 1);
    }
    /// Ramps to `level` over `frames` frames.
    void rampTo(float level, std::int64_t frames) {
        target = level;
        step = (level - gain) / static_cast<float>(frames);
        if (step == 0)
            gain = level;
    }
};

} // namespace ondulo

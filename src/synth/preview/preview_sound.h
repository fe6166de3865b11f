#pragma once

#include "settings/sample_settings.h"
#include "synth/engine/instruction_set.h"
#include "synth/envelope_nodes.h"
#include "synth/sound_plan.h"

#include <memory>
#include <vector>

namespace ondulo {

/// What the live preview plays: an immutable description of one sound, made on the window's
/// side and read by the audio thread. It holds everything a frame needs, so that the audio
/// thread computes any frame of it without asking anything else.
struct PreviewSound {
    SoundPlan plan;            ///< rate, channels, bits and frames, as Start would write them
    EnvelopeNodes nodes;       ///< as Start would extract them
    std::vector<TermRow> rows; ///< the rows that sound, transposed
    InstructionSet set;        ///< the loops that compute them
    int semitones = 0;         ///< the transposition
    std::vector<int>
        silentRows; ///< rows (1 to 10) left out: at or above half the rate once transposed
};

/// The description of the sound of `settings` and `nodes`, every row's frequency times
/// 2^(semitones / 12); rows that come to half the sample rate or above fall silent. Nothing,
/// with `refusal` saying why, when no sound can be made from the settings.
std::unique_ptr<const PreviewSound> make_preview_sound(const SampleSettings& settings,
                                                       const EnvelopeNodes& nodes,
                                                       int semitones = 0,
                                                       PlanRefusal* refusal = nullptr);

} // namespace ondulo

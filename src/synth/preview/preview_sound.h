#pragma once

#include "settings/sample_settings.h"
#include "synth/engine/instruction_set.h"
#include "synth/envelope_nodes.h"
#include "synth/sound_plan.h"

#include <memory>
#include <vector>

namespace ondulo {

/// What the live preview plays: an immutable description of one sound, made on the window's
/// side and read by the audio side. It holds everything a frame needs, at every note a voice
/// may play, so that the audio side computes any frame of it without asking anything else.
struct PreviewSound {
    /// The notes a voice may play, in semitones from the sound as set.
    static constexpr int kLowestNote = -60;
    static constexpr int kHighestNote = 67;

    SoundPlan plan;      ///< rate, channels, bits and frames, as Start would write them
    EnvelopeNodes nodes; ///< as Start would extract them
    InstructionSet set;  ///< the loops that compute them
    /// The rows that sound at each note, from the lowest: at 0 those Start computes; every
    /// frequency times 2^(semitones / 12), rows at or above half the rate left out.
    std::vector<std::vector<TermRow>> notes;

    /// The rows at `semitones`, kept within the notes there are.
    const std::vector<TermRow>& rows(int semitones) const {
        const int note = semitones < kLowestNote    ? kLowestNote
                         : semitones > kHighestNote ? kHighestNote
                                                    : semitones;
        return notes[static_cast<std::size_t>(note - kLowestNote)];
    }
};

/// The frequency factor of a note `semitones` above the sound as set.
double note_scale(int semitones);

/// The description of the sound of `settings` and `nodes`. Nothing, with `refusal` saying why,
/// when no sound can be made from the settings.
std::unique_ptr<const PreviewSound> make_preview_sound(const SampleSettings& settings,
                                                       const EnvelopeNodes& nodes,
                                                       PlanRefusal* refusal = nullptr);

} // namespace ondulo

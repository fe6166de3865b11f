/*
 * Builds the description the audio side plays: the settings must first yield a plan, whose rate
 * then shapes the term rows computed for every playable note.
 */
#include "synth/preview/preview_sound.h"

#include "synth/engine/frame_sums.h"

#include <cmath>

namespace ondulo {

double note_scale(int semitones) {
    return semitones == 0 ? 1 : std::exp2(semitones / 12.0);
}

std::unique_ptr<const PreviewSound> make_preview_sound(const SampleSettings& settings,
                                                       const EnvelopeNodes& nodes,
                                                       PlanRefusal* refusal) {
    const auto plan = plan_sound(settings, refusal);
    if (!plan)
        return nullptr;
    auto sound =
        std::make_unique<PreviewSound>(PreviewSound{*plan, nodes, fastest_instruction_set(), {}});
    // Lowest note first, because rows() finds a note at index note + 60: note 0 is entry 60 of
    // 128.
    sound->notes.reserve(PreviewSound::kHighestNote - PreviewSound::kLowestNote + 1);
    for (int note = PreviewSound::kLowestNote; note <= PreviewSound::kHighestNote; ++note)
        sound->notes.push_back(term_rows(settings, plan->sampleRate, note_scale(note)));
    return sound;
}

} // namespace ondulo

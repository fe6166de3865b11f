#include "synth/preview/preview_sound.h"

#include "synth/engine/frame_sums.h"

#include <cmath>

namespace ondulo {

std::unique_ptr<const PreviewSound> make_preview_sound(const SampleSettings& settings,
                                                       const EnvelopeNodes& nodes, int semitones,
                                                       PlanRefusal* refusal) {
    const auto plan = plan_sound(settings, refusal);
    if (!plan)
        return nullptr;
    const double scale = semitones == 0 ? 1 : std::exp2(semitones / 12.0);
    return std::make_unique<const PreviewSound>(PreviewSound{
        *plan, nodes, term_rows(settings, plan->sampleRate, scale), fastest_instruction_set(),
        semitones, rows_above_half_rate(settings, plan->sampleRate, scale)});
}

} // namespace ondulo

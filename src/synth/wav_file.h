#pragma once

#include "settings/sample_settings.h"
#include "synth/envelope_nodes.h"
#include "synth/sound_plan.h"
#include "synth/synthesizer.h"

#include <cstdint>
#include <string>

namespace ondulo {

/// Synthesises the sound of `settings` and `nodes` into the WAV file `path`: the 58-byte
/// header, then the samples, streamed. The file replaces an existing one only when complete;
/// on any failure the previous file is left as it was and `FileError` is thrown.
/// Returns the number of frames written; with `stats`, also what the sums did.
std::int64_t write_wav_file(const std::string& path, const SampleSettings& settings,
                            const SoundPlan& plan, const EnvelopeNodes& nodes,
                            const NodeProgress& progress = {}, SampleStats* stats = nullptr);

} // namespace ondulo

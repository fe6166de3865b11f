#pragma once

#include "synth/synthesizer.h"

#include <cstdint>
#include <string>

namespace ondulo {

/// Writes the sound that `source` synthesises into the WAV file `path`: the 58-byte header of
/// its plan, then the samples, streamed. The file replaces an existing one only when complete;
/// on any failure the previous file is left as it was and `FileError` is thrown.
/// Returns the number of frames written; with `stats`, also what the sums did.
std::int64_t write_wav_file(const std::string& path, const Synthesizer& source,
                            const NodeProgress& progress = {}, SampleStats* stats = nullptr);

} // namespace ondulo

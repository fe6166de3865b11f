#pragma once

#include "render/sound_format.h"
#include "synth/sample_sink.h"
#include "synth/sample_stats.h"
#include "synth/synthesizer.h"

#include <cstdint>
#include <string>

namespace ondulo {

/// Writes the sound that `source` synthesises into `path` in `format`. WAV is written by
/// the program's own writer (the bytes of Start); the other formats by libsndfile, fed the
/// engine's samples block by block, so memory stays bounded whatever the length. The file
/// replaces an existing one only when complete. Throws on failure (a format that cannot take
/// the settings: `std::runtime_error` with a readable text; a file error: `FileError`).
/// Returns the number of frames written.
std::int64_t write_sound_file(const std::string& path, const SoundFormat& format,
                              const Synthesizer& source, const NodeProgress& progress = {},
                              SampleStats* stats = nullptr);

} // namespace ondulo

#pragma once

#include "render/encode_options.h"
#include "render/sound_format.h"
#include "synth/sample_sink.h"
#include "synth/sample_stats.h"
#include "synth/sample_stream.h"

#include <cstdint>
#include <string>

namespace ondulo {

/// The path that names standard output.
inline constexpr const char* kStandardOutput = "-";

/// Writes the sound that `source` synthesises into `path` (standard output for "-") in
/// `format`. WAV is written by the program's own writer (the bytes of Start); the other
/// formats by libsndfile, fed the engine's samples block by block, so memory stays bounded
/// whatever the length; they carry the software tag "Ondulo <version>" and `options`' tags.
/// A WAV file may end with `wavTrailer`'s chunks (a loop). A file replaces an existing one only
/// when complete. Throws on failure (a format that
/// cannot take the settings: `std::runtime_error` with a readable text; a file error:
/// `FileError`). Returns the number of frames written.
std::int64_t write_sound_file(const std::string& path, const SoundFormat& format,
                              const SampleStream& source, const EncodeOptions& options = {},
                              const NodeProgress& progress = {}, SampleStats* stats = nullptr,
                              const std::string& wavTrailer = {});

} // namespace ondulo

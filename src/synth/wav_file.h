#pragma once

#include "synth/sample_stream.h"

#include <cstdint>
#include <string>

namespace ondulo {

/// Writes the sound that `source` synthesises into the WAV file `path`: the 58-byte header of
/// its plan, then the samples, streamed, then the chunks `trailer` holds (none for Start). The file
/// replaces an existing one only when complete; on any failure the previous file is left as it was
/// and `FileError` is thrown. Returns the number of frames written; with `stats`, also what the
/// sums did.
std::int64_t write_wav_file(const std::string& path, const SampleStream& source,
                            const NodeProgress& progress = {}, SampleStats* stats = nullptr,
                            const std::string& trailer = {});

/// The bytes that end a WAV file whose samples are followed by `trailer`: the pad byte the
/// data chunk takes when its size is odd, then `trailer`; nothing without a trailer. Throws
/// `std::length_error` when the file would be too large for its header.
std::string wav_trailer(const SoundPlan& plan, const std::string& trailer);

} // namespace ondulo

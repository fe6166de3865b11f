#pragma once

#include "render/encode_options.h"
#include "render/sound_format.h"

#include <string>

namespace ondulo {

/// "Ondulo <version>": the software tag of every tagged file.
std::string software_tag();

/// Writes the software tag and `options`' tags into the finished sound file `path` of
/// `format` (FLAC, AIFF, Ogg Vorbis, Ogg Opus) through TagLib: Vorbis comments, and in AIFF an
/// ID3v2.4 chunk, all in UTF-8. Throws `std::runtime_error` when the file cannot be tagged.
void write_tags(const std::string& path, const SoundFormat& format, const EncodeOptions& options);

/// An ID3v2.4 tag in UTF-8 with the software tag and `options`' tags, as the bytes that begin
/// an MP3 file (or stream: it needs no going back).
std::string id3v2_tag(const EncodeOptions& options);

} // namespace ondulo

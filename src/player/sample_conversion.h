#pragma once

#include <cstddef>
#include <cstdint>

namespace ondulo {

/// The channels a sound of `fileChannels` plays in: one or two.
inline int played_channels(int fileChannels) {
    return fileChannels < 2 ? fileChannels : 2;
}

/// Turns `frames` frames of `fileChannels` floating-point samples (-1..1, as libsndfile gives
/// every format) into 16-bit frames of `played_channels(fileChannels)`, at their true level. A
/// sound of more than two channels plays in stereo: its first two channels are left and right,
/// and the others sound in both, each channel with an equal share so that nothing clips.
void to_played_samples(const float* in, int fileChannels, std::size_t frames, std::int16_t* out);

} // namespace ondulo

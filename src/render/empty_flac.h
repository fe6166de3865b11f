#pragma once

#include <string>

namespace ondulo {

/// A FLAC stream of no frames: the signature and a STREAMINFO block for `rate` Hz,
/// `channels` and `bits` per sample, and no audio frames. libsndfile writes nothing at all
/// for a sound without frames, which no decoder opens.
std::string empty_flac_stream(int rate, int channels, int bits);

} // namespace ondulo

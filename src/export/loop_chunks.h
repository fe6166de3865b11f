#pragma once

#include <cstdint>
#include <string>

namespace ondulo {

/// The chunks after a WAV file's samples that mark the whole sound as a forward loop played
/// at `rootKey`: a `cue ` chunk with one point at the first frame, and a `smpl` chunk whose
/// one loop (that point's) runs from frame 0 to the last frame, `frames` - 1, as the chunk
/// counts its end, inclusive. Samplers and game engines read the loop and the root key there.
std::string loop_chunks(std::int32_t sampleRate, std::int64_t frames, int rootKey);

} // namespace ondulo

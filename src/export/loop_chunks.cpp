#include "export/loop_chunks.h"

#include "export/riff_builder.h"

#include <algorithm>

namespace ondulo {

namespace {

constexpr std::uint32_t kCuePoint = 1;

} // namespace

std::string loop_chunks(std::int32_t sampleRate, std::int64_t frames, int rootKey) {
    RiffBuilder cue;
    cue.u32(1);         // cue points
    cue.u32(kCuePoint); // its name
    cue.u32(0);         // its place in the playlist's order
    cue.fourCC("data"); // it lies in the data chunk...
    cue.u32(0);
    cue.u32(0);
    cue.u32(0); // ...at its first frame

    RiffBuilder smpl;
    smpl.u32(0); // manufacturer: none
    smpl.u32(0); // product
    smpl.u32(sampleRate > 0 ? 1000000000u / static_cast<std::uint32_t>(sampleRate) : 0); // ns
    smpl.u32(static_cast<std::uint32_t>(std::clamp(rootKey, 0, 127)));
    smpl.u32(0); // a root exactly on the key
    smpl.u32(0); // no SMPTE time
    smpl.u32(0);
    smpl.u32(1); // loops
    smpl.u32(0); // no sampler data
    smpl.u32(kCuePoint);
    smpl.u32(0); // forward
    smpl.u32(0);
    smpl.u32(static_cast<std::uint32_t>(std::max<std::int64_t>(frames - 1, 0)));
    smpl.u32(0); // no fraction
    smpl.u32(0); // loops for ever

    RiffBuilder chunks;
    chunks.chunk("cue ", cue.bytes());
    chunks.chunk("smpl", smpl.bytes());
    return chunks.take();
}

} // namespace ondulo

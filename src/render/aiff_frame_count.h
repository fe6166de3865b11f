#pragma once

#include <cstdint>

namespace ondulo {

/// Mends the AIFF file that libsndfile wrote on `fd` (beginning at `base`) when its sound
/// data have an odd number of bytes (8-bit mono, an odd frame count). The library counts the
/// pad byte that ends such a chunk as data: one frame too many in the COMM chunk and a byte too
/// many in the SSND chunk's size, which readers then play as a last, silent frame. The pad
/// byte stays where it is, outside the chunk, as the format has it. Throws `FileError`.
void mend_aiff_frame_count(int fd, std::int64_t base, std::int64_t frames, std::int64_t dataBytes);

} // namespace ondulo

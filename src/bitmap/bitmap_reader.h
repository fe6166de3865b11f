#pragma once

#include "synth/envelope_nodes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ondulo {

// Windows bitmap files as the window reads them, without the toolkit: the headers, the colour
// table, the masks and the run-length codes. The window's reader (picture library) is built on
// these, so that a plugin or a renderer without Qt reads a picture by the same rules and
// refusals. Each throws `StreamError`: "Bitmap image is not valid", or a read error for a file
// that ends too early.

/// The information header's kinds of pixel data.
enum class BitmapCompression : std::uint32_t {
    Rgb = 0,
    Rle8 = 1,
    Rle4 = 2,
    BitFields = 3,
    AlphaBitFields = 6,
};

/// What the headers say about the pixels.
struct BitmapLayout {
    std::int64_t width = 0;
    std::int64_t height = 0; ///< rows, whichever way they run
    bool topDown = false;    ///< the first row stored is the top one (a negative height)
    int bits = 0;
    int planes = 1; ///< colour planes: 1 in every picture the toolkit reads
    std::uint32_t compression = 0;
    std::int64_t headerSize = 0;
    std::int64_t pixelStart = 0;
    /// The colour table of a 1-, 4- or 8-bit picture, 0xAARRGGBB with alpha 0xFF.
    std::vector<std::uint32_t> palette;
    /// The channel masks of a 16- or 32-bit picture (the 5-5-5 ones of a 16-bit picture that
    /// gives none).
    std::uint32_t redMask = 0x7C00;
    std::uint32_t greenMask = 0x03E0;
    std::uint32_t blueMask = 0x001F;
    bool masked = false; ///< the file gave the masks
};

/// The headers, masks and colour table, after the file's signature has been checked.
BitmapLayout read_bitmap_layout(std::span<const std::uint8_t> bytes);
/// Whether the pixels are run-length coded (8-bit codes of an 8-bit picture, 4-bit of 4).
bool run_length_coded(const BitmapLayout& layout);
/// The palette indices of a run-length-coded picture, top row first, `width` a row; pixels the
/// codes skip are 0. Data that stops before the end is refused.
std::vector<std::uint8_t> decode_run_lengths(std::span<const std::uint8_t> bytes,
                                             const BitmapLayout& layout);
/// An uncompressed picture's pixels are all in the file (the toolkit's reader would make up
/// missing rows from memory never written).
void check_complete(std::span<const std::uint8_t> bytes, const BitmapLayout& layout);
/// The largest picture the window opens, in bytes of 32-bit pixels (the toolkit's limit).
inline constexpr std::int64_t kLargestPicture = std::int64_t{256} * 1024 * 1024;

/// The black pixels of the envelope area (columns 0..440, rows 0..99) of a bitmap file's
/// bytes, as the window finds them: a pixel is black when its red, green and blue are 0,
/// whatever its alpha; a pixel value beyond the colour table takes the table's first colour.
BlackMask read_black_mask(std::span<const std::uint8_t> bytes);

} // namespace ondulo

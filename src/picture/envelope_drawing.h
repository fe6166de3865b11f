#pragma once

#include "synth/explore/envelope_shapes.h"

#include <string>

namespace ondulo {

class Canvas;

/// The picture made white and `levels` drawn on it in black, one pixel at each column's level
/// and, where the next column is more than a pixel higher or lower, up the side between them,
/// as a connected line; a column at 0 stays white. Reading it back gives `levels` exactly.
void draw_envelope(Canvas& canvas, const EnvelopeLevels& levels);

/// Writes a picture of `levels` (as `draw_envelope` draws it) to `path` (local encoding), as a
/// black-and-white BMP of one bit a pixel. Throws what saving a picture throws.
void save_envelope_picture(const EnvelopeLevels& levels, const std::string& path);

} // namespace ondulo

#pragma once

#include "synth/explore/envelope_shapes.h"

namespace ondulo {

class Canvas;

/// The picture made white and `levels` drawn on it in black, one pixel at each column's level
/// and, where the next column is more than a pixel higher or lower, up the side between them,
/// as a connected line; a column at 0 stays white. Reading it back gives `levels` exactly.
void draw_envelope(Canvas& canvas, const EnvelopeLevels& levels);

} // namespace ondulo

#pragma once

#include <QImage>
#include <QList>

namespace ondulo {

/// How a bitmap file stores its pixels. Saving writes a picture back in the layout it was
/// loaded with, so a file keeps its colour depth and palette through an open and a save.
struct BitmapDepth {
    /// Bits per pixel: 1, 4, 8, 16, 24 or 32. A picture the program draws itself has 24.
    int bitsPerPixel = 24;
    /// The colour table of a 1-, 4- or 8-bit picture, in file order; empty for deeper ones.
    QList<QRgb> palette;
    /// Channel masks of a 16-bit picture; 5-5-5 unless the file gave others.
    quint32 redMask = 0x7C00;
    quint32 greenMask = 0x03E0;
    quint32 blueMask = 0x001F;
};

/// A decoded bitmap file: its pixels and the layout to write them back in.
struct Bitmap {
    QImage image;
    BitmapDepth depth;
};

} // namespace ondulo

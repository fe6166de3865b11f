#pragma once

#include "picture/bitmap.h"
#include "synth/envelope_nodes.h"

#include <QImage>
#include <QPoint>

namespace ondulo {

/// A drawing surface over a QImage with the classic raster rules the envelope editor relies
/// on: one-pixel lines that omit their end point, rectangles and ellipses that exclude their
/// right and bottom edges, pure colours with no antialiasing, and a current pen position.
/// Drawing outside the image is clipped.
class Canvas {
public:
    static constexpr QRgb kBlack = 0xFF000000;
    static constexpr QRgb kWhite = 0xFFFFFFFF;

    Canvas() = default;
    /// A canvas over `image` with a black pen, a white brush and the pen at (0, 0). `depth` is
    /// the layout the picture is saved in.
    explicit Canvas(QImage image, BitmapDepth depth = {});
    /// A canvas over a loaded bitmap, saved back in the layout it came with.
    explicit Canvas(Bitmap bitmap) : Canvas(std::move(bitmap.image), std::move(bitmap.depth)) {}

    /// The pixels, 32 bits each.
    const QImage& image() const { return image_; }
    /// The layout the picture is saved in: its file's, or 24 bits for a picture drawn here.
    const BitmapDepth& depth() const { return depth_; }
    bool isNull() const { return image_.isNull(); }

    void setPenColor(QRgb color) { pen_ = color; }
    QRgb penColor() const { return pen_; }
    void setBrushColor(QRgb color) { brush_ = color; }

    void moveTo(int x, int y) { position_ = QPoint(x, y); }
    QPoint penPosition() const { return position_; }
    /// A line from the pen position to (x, y), the end point not drawn; the pen moves there.
    void lineTo(int x, int y);
    /// Outline in the pen colour, interior in the brush colour; covers x1..x2-1, y1..y2-1.
    void rectangle(int x1, int y1, int x2, int y2);
    /// The ellipse inscribed in the box x1..x2-1, y1..y2-1, outlined and filled like a rectangle.
    void ellipse(int x1, int y1, int x2, int y2);

    /// Puts `part` into the picture with its top-left corner at `at`, pixel for pixel.
    void paste(const QImage& part, QPoint at);

    /// True when (x, y) lies in the image and is exactly black.
    bool isBlack(int x, int y) const;
    /// The black pixels of the envelope area (columns 0..440, rows 0..99).
    BlackMask blackMask() const;

private:
    void plot(int x, int y, QRgb color);

    QImage image_;
    BitmapDepth depth_;
    QRgb pen_ = kBlack;
    QRgb brush_ = kWhite;
    QPoint position_;
};

} // namespace ondulo

/*
 * Draws lines, rectangles, ellipses and pasted images into a QImage of 32-bit pixels and reads
 * black pixels back as a mask. The constructor settles the pixel format, which the casts of scan
 * lines to QRgb rest on. Lines, ellipses and pastes go through `plot`, which drops pixels outside
 * the image; `rectangle` clips its own ranges instead.
 */
#include "picture/canvas.h"

#include <algorithm>
#include <cstdlib>

namespace ondulo {

Canvas::Canvas(QImage image, BitmapDepth depth)
    : image_(std::move(image)), depth_(std::move(depth)) {
    // Drawing works on 32-bit pixels whatever the picture's depth.
    if (!image_.isNull() && image_.format() != QImage::Format_RGB32 &&
        image_.format() != QImage::Format_ARGB32)
        image_ = image_.convertToFormat(QImage::Format_RGB32);
}

void Canvas::plot(int x, int y, QRgb color) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return;
    // `scanLine` first detaches pixels shared with another QImage, so a copy taken earlier through
    // `image()` keeps its content.
    reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = color;
}

void Canvas::lineTo(int x, int y) {
    int x0 = position_.x();
    int y0 = position_.y();
    const int dx = std::abs(x - x0);
    const int dy = -std::abs(y - y0);
    const int sx = x0 < x ? 1 : -1;
    const int sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    while (x0 != x || y0 != y) {
        plot(x0, y0, pen_);
        // Both tests use the error from before either step, so one pass can move diagonally. From
        // (0, 0) to (3, 1) this plots (0, 0), (1, 0) and (2, 1).
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    position_ = QPoint(x, y);
}

void Canvas::rectangle(int x1, int y1, int x2, int y2) {
    // A line at a time: the picture is filled on every start and every wipe.
    const int left = std::max(x1, 0), right = std::min(x2, image_.width());
    for (int y = std::max(y1, 0); y < std::min(y2, image_.height()); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int x = left; x < right; ++x) {
            // Compared with the unclipped box, so a side lying outside the image leaves no outline
            // along the image's border.
            const bool edge = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
            line[x] = edge ? pen_ : brush_;
        }
    }
}

void Canvas::ellipse(int x1, int y1, int x2, int y2) {
    const double cx = (x1 + x2) / 2.0;
    const double cy = (y1 + y2) / 2.0;
    const double rx = (x2 - x1) / 2.0;
    const double ry = (y2 - y1) / 2.0;
    if (rx <= 0 || ry <= 0)
        return;
    const auto inside = [&](int x, int y) {
        if (x < x1 || x >= x2 || y < y1 || y >= y2)
            return false;
        // Measured at the pixel's centre: in a box from 0 to 4 both ways, (0, 0) gives 1.125 and
        // is outside, (1, 0) gives 0.625 and is inside.
        const double u = (x + 0.5 - cx) / rx;
        const double v = (y + 0.5 - cy) / ry;
        return u * u + v * v <= 1.0;
    };
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            if (!inside(x, y))
                continue;
            const bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            plot(x, y, edge ? pen_ : brush_);
        }
    }
}

void Canvas::paste(const QImage& part, QPoint at) {
    const QImage pixels = part.convertToFormat(image_.format());
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            plot(at.x() + x, at.y() + y, row[x]);
    }
}

bool Canvas::isBlack(int x, int y) const {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height())
        return false;
    return (reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x] & 0x00FFFFFF) == 0;
}

BlackMask Canvas::blackMask() const {
    BlackMask mask(static_cast<std::size_t>(kPictureColumns * kPictureRows), 0);
    for (int y = 0; y < kPictureRows; ++y)
        for (int x = 0; x < kPictureColumns; ++x)
            mask[static_cast<std::size_t>(y * kPictureColumns + x)] = isBlack(x, y) ? 1 : 0;
    return mask;
}

} // namespace ondulo

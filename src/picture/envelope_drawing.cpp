#include "picture/envelope_drawing.h"

#include "picture/bitmap_file.h"
#include "picture/canvas.h"
#include "qt_path/local_path.h"

#include <algorithm>

namespace ondulo {

void draw_envelope(Canvas& canvas, const EnvelopeLevels& levels) {
    const QRgb pen = canvas.penColor();
    canvas.setPenColor(Canvas::kWhite);
    canvas.setBrushColor(Canvas::kWhite);
    canvas.rectangle(-1, -1, canvas.image().width() + 1, canvas.image().height() + 1);
    QImage line(kPictureColumns, kPictureRows, canvas.image().format());
    line.fill(Canvas::kWhite);
    const auto at = [&levels](int k) {
        return k < 0 || k >= kPictureColumns ? 0 : levels[static_cast<std::size_t>(k)];
    };
    for (int k = 0; k < kPictureColumns; ++k) {
        const int level = std::clamp(at(k), 0, kPictureRows);
        if (level == 0)
            continue;
        // Up to a pixel below either neighbour, never below the column's own level.
        const int top =
            std::clamp(std::max({level, at(k - 1) - 1, at(k + 1) - 1}), level, kPictureRows);
        for (int l = level; l <= top; ++l)
            line.setPixel(k, kPictureRows - l, Canvas::kBlack);
    }
    canvas.paste(line, QPoint(0, 0));
    canvas.setPenColor(pen);
}

void save_envelope_picture(const EnvelopeLevels& levels, const std::string& path) {
    Canvas canvas(QImage(kPictureColumns, kPictureRows, QImage::Format_RGB32));
    draw_envelope(canvas, levels);
    // Black and white only: one bit a pixel.
    // The name's own bytes: a name that is no UTF-8 must not become another file's.
    save_bitmap(canvas.image(), path, BitmapDepth{1, {Canvas::kBlack, Canvas::kWhite}});
}

} // namespace ondulo

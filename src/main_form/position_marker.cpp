/*
 * Turns a part of a whole into pixels for the marker and draws progress bars on a paint box's
 * canvas.
 */
#include "main_form/position_marker.h"

#include "main_form/paint_box.h"

#include <cmath>

namespace ondulo {

// The product is taken in 64 bits before dividing: width 200 at 1 of 3 gives 66.67, so left + 66.
// The whole must not be zero.
int marker_left(int left, int width, std::int64_t part, std::int64_t whole) {
    return left + static_cast<int>(std::trunc(static_cast<double>(std::int64_t{width} * part) /
                                              static_cast<double>(whole)));
}

void PositionMarker::moveTo(std::int64_t part, std::int64_t whole) {
    marker_->move(marker_left(picture_->x(), picture_->width(), part, whole), marker_->y());
}

void whiten_bar(PaintBox* bar, int width) {
    Canvas& canvas = bar->canvas();
    canvas.setBrushColor(Canvas::kWhite);
    canvas.rectangle(0, 0, width, bar->height());
    bar->update();
}

void clear_progress_box(PaintBox* box) {
    whiten_bar(box, box->width());
}

} // namespace ondulo

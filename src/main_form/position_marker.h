#pragma once

#include <cstdint>

class QWidget;

namespace ondulo {

class PaintBox;

/// Left edge of a marker standing `part` of `whole` along `width` pixels from `left`: the
/// fraction truncated toward zero.
int marker_left(int left, int width, std::int64_t part, std::int64_t whole);

/// The marker over the picture (`Panel3`): the synthesis, the player and the live preview's
/// timer each put it somewhere along the picture.
class PositionMarker {
public:
    PositionMarker(QWidget* marker, const QWidget* picture) : marker_(marker), picture_(picture) {}
    /// Puts the marker `part` of `whole` along the picture.
    void moveTo(std::int64_t part, std::int64_t whole);

private:
    QWidget* marker_;
    const QWidget* picture_;
};

/// Draws a black frame around white over the bar's left `width` pixels: the whole width
/// empties the bar, a part shows progress.
void whiten_bar(PaintBox* bar, int width);
/// An empty bar.
void clear_progress_box(PaintBox* box);

} // namespace ondulo

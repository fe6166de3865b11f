#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace ondulo {

/// Where a tool window of outer size `size` goes beside its owner, whose frame is `owner`, on
/// a screen whose free area is `screen`: to the right, else the left, else below, else above,
/// wholly on the screen and a few pixels off the owner; where none of them has room, the place
/// on the screen that covers the least of the owner. Returns the frame's top-left corner.
QPoint place_beside(const QRect& owner, const QSize& size, const QRect& screen);

} // namespace ondulo

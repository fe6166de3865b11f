/*
 * Finds a window's place by trying a list of corners in order, each first moved onto the screen.
 * The first that covers nothing of the owner wins; failing that, the one with the smallest overlap
 * does.
 */
#include "preview/place_beside.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace ondulo {

namespace {

constexpr int kGap = 8;

// `at` moved, if need be, so that a window of `size` lies on `screen`.
QPoint onScreen(QPoint at, const QSize& size, const QRect& screen) {
    // QRect's right() is the last column inside, hence the + 1. For a window wider than the
    // screen, max keeps the upper bound from falling below the lower, which clamp does not allow,
    // and the left edge wins.
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), screen.top(),
                       std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return at;
}

long long covered(const QRect& owner, const QPoint& at, const QSize& size) {
    const QRect overlap = owner.intersected(QRect(at, size));
    return overlap.isEmpty() ? 0 : static_cast<long long>(overlap.width()) * overlap.height();
}

} // namespace

QPoint place_beside(const QRect& owner, const QSize& size, const QRect& screen) {
    // The four sides first, in order of preference; then places along the screen's edges.
    std::vector<QPoint> candidates{{owner.right() + 1 + kGap, owner.top()},
                                   {owner.left() - kGap - size.width(), owner.top()},
                                   {owner.left(), owner.bottom() + 1 + kGap},
                                   {owner.left(), owner.top() - kGap - size.height()}};
    for (int x = screen.left(); x + size.width() <= screen.right() + 1; x += kGap) {
        candidates.emplace_back(x, screen.top());
        candidates.emplace_back(x, screen.bottom() + 1 - size.height());
    }
    for (int y = screen.top(); y + size.height() <= screen.bottom() + 1; y += kGap) {
        candidates.emplace_back(screen.left(), y);
        candidates.emplace_back(screen.right() + 1 - size.width(), y);
    }
    QPoint best = onScreen(candidates.front(), size, screen);
    long long leastCovered = std::numeric_limits<long long>::max();
    for (const QPoint& candidate : candidates) {
        const QPoint at = onScreen(candidate, size, screen);
        const long long cover = covered(owner, at, size);
        // Only overlap is tested, so moving onto the screen may shrink the gap: with the screen
        // ending at 1279, the owner at 975 and a width of 300, x goes from 984 to 980.
        if (cover == 0)
            return at;
        // Strictly less, so on a tie the earlier, preferred place stays.
        if (cover < leastCovered) {
            leastCovered = cover;
            best = at;
        }
    }
    return best;
}

} // namespace ondulo

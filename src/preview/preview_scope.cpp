/*
 * Draws the latest snapshot handed to `display`: a trace of the samples on the left and a peak bar
 * on the right. `display` only stores the values and asks for a repaint, so several calls before
 * the next paint show just the last one. `paintEvent` works from those stored members alone.
 */
#include "preview/preview_scope.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

constexpr int kMeterWidth = 14;
constexpr int kGap = 6;

} // namespace

PreviewScope::PreviewScope(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PreviewScope"));
    setFixedHeight(90);
    // Qt no longer clears the background, so `paintEvent` has to cover the whole widget, the gap
    // included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewScope::display(std::vector<std::int16_t> points, int peakPercent, bool wrapped) {
    points_ = std::move(points);
    peak_ = peakPercent;
    wrapped_ = wrapped;
    update();
}

void PreviewScope::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect scope(0, 0, width() - kMeterWidth - kGap, height());
    const QRect meter(width() - kMeterWidth, 0, kMeterWidth, height());
    painter.fillRect(rect(), palette().window());
    painter.fillRect(scope, Qt::white);
    painter.fillRect(meter, Qt::white);
    painter.setPen(QColor(0xc0, 0xc0, 0xc0));
    painter.drawLine(scope.left(), scope.center().y(), scope.right(), scope.center().y());
    // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the
    // shrinking.
    painter.drawRect(scope.adjusted(0, 0, -1, -1));
    painter.drawRect(meter.adjusted(0, 0, -1, -1));

    // Full scale fills the height; the points spread over the width.
    if (points_.size() > 1) {
        // At a height of 90 this is 44 pixels: a sample of 16384 lies 22 above the middle line, as
        // y grows downwards.
        const double half = (scope.height() - 2) / 2.0;
        const double dx = (scope.width() - 1) / static_cast<double>(points_.size() - 1);
        QPainterPath trace;
        for (std::size_t i = 0; i < points_.size(); ++i) {
            const QPointF point(static_cast<double>(i) * dx,
                                scope.center().y() + 0.5 - points_[i] / 32768.0 * half);
            if (i == 0)
                trace.moveTo(point);
            else
                trace.lineTo(point);
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPath(trace);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    // A peak of 50 fills 44 of the 88 rows inside the frame; clamping keeps a peak above 100 from
    // painting over it.
    const int level = (meter.height() - 2) * std::clamp(peak_, 0, 100) / 100;
    painter.fillRect(QRect(meter.left() + 1, meter.bottom() - level, meter.width() - 2, level),
                     wrapped_ ? QColor(0xd0, 0x10, 0x10) : QColor(0x20, 0x90, 0x30));
}

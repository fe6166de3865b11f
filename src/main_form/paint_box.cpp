#include "main_form/paint_box.h"

#include <QPainter>

namespace ondulo {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {}

Canvas& PaintBox::canvas() {
    if (canvas_.image().size() != size())
        wipe();
    return canvas_;
}

void PaintBox::wipe() {
    QImage blank(size(), QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    canvas_ = Canvas(std::move(blank));
    update();
}

void PaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_.image());
}

void PaintBox::resizeEvent(QResizeEvent*) {
    // Showing the box reports its size once more; only a new size loses the drawing.
    if (canvas_.image().size() != size())
        wipe();
}

} // namespace ondulo

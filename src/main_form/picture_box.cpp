#include "picture_box.h"

#include <QPainter>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

ondulo::Canvas& PictureBox::canvas() {
    if (canvas_.isNull()) {
        QImage image(size(), QImage::Format_RGB32);
        image.fill(ondulo::Canvas::kWhite);
        canvas_ = ondulo::Canvas(std::move(image));
    }
    return canvas_;
}

void PictureBox::setImage(QImage image) {
    canvas_ = ondulo::Canvas(std::move(image));
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), canvas().image());
}

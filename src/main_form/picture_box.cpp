#include "main_form/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

ondulo::Canvas& PictureBox::canvas() {
    if (canvas_.isNull()) {
        QImage image(size(), QImage::Format_RGB32);
        image.fill(ondulo::Canvas::kWhite);
        canvas_ = ondulo::Canvas(std::move(image));
    }
    return canvas_;
}

void PictureBox::setImage(QImage image, ondulo::BitmapDepth depth) {
    canvas_ = ondulo::Canvas(std::move(image), std::move(depth));
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), canvas().image());
}

bool PictureBox::isTopmostAt(QPoint position) const {
    if (!rect().contains(position))
        return false;
    // A control lying above the picture (the marker) takes the mouse where it stands.
    return parentWidget() == nullptr || parentWidget()->childAt(mapToParent(position)) == this;
}

bool PictureBox::reaches(QPoint position) const {
    return captured_ || isTopmostAt(position);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        captured_ = true;
    emit mousePressed(event->button(), position);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (reaches(position))
        emit mouseMoved(event->buttons(), event->modifiers(), position);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    const bool reported = reaches(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        captured_ = false;
    if (reported)
        emit mouseReleased();
}

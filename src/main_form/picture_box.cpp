#include "main_form/picture_box.h"

#include "preview/preview_hint.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace ondulo {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // A press takes the keyboard focus from the edit that had it, so that the undo keys after
    // drawing take back the stroke, not the edit's typing; Tab still passes it by.
    setFocusPolicy(Qt::ClickFocus);
}

const Canvas PictureBox::kNothing;

void PictureBox::display(const Canvas& canvas) {
    canvas_ = &canvas;
    update();
}

// The picture takes the keyboard only for the undo keys; Enter stays what it was before a
// stroke took the focus from «Старт».
void PictureBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        emit enterPressed();
        return;
    }
    QWidget::keyPressEvent(event);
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

QString PictureBox::readout(QPoint position) const {
    const int column = std::clamp(position.x(), 0, ondulo::kPictureColumns - 1);
    const int height = ondulo::kPictureRows - std::clamp(position.y(), 0, ondulo::kPictureRows - 1);
    return tr("Узел %1\nУровень огибающей: %2 %\nВысота курсора: %3 %\n%4")
        .arg(column)
        .arg(ondulo::column_level(canvas().blackMask(), column))
        .arg(height)
        .arg(ondulo::previewHint());
}

void PictureBox::leaveEvent(QEvent*) {
    QToolTip::hideText();
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    // The readout follows the pointer, and keeps out of the way of a stroke.
    if (event->buttons() == Qt::NoButton && isTopmostAt(position))
        QToolTip::showText(event->globalPosition().toPoint(), readout(position), this);
    else
        QToolTip::hideText();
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

} // namespace ondulo

#pragma once

#include "picture/canvas.h"

#include <QWidget>

/// The envelope picture: holds the bitmap and shows it stretched to the box's size.
/// Drawing and reading work in the bitmap's own pixels.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    /// The picture's canvas. The first use before any picture was set creates a white bitmap
    /// of the box's size.
    ondulo::Canvas& canvas();
    /// Replaces the picture with `image`, which brings a fresh canvas.
    void setImage(QImage image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ondulo::Canvas canvas_;
};

#pragma once

#include "picture/canvas.h"

#include <QWidget>

namespace ondulo {

/// A surface that shows what is drawn on its canvas and paints nothing of its own: where
/// nothing was drawn, the window behind it shows through.
class PaintBox : public QWidget {
    Q_OBJECT
public:
    explicit PaintBox(QWidget* parent = nullptr);

    /// The canvas, as large as the box; call `update()` or repaint the window after drawing.
    Canvas& canvas();
    /// Forgets everything drawn, as a repaint of a box without a painter of its own does.
    void wipe();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Canvas canvas_;
};

} // namespace ondulo

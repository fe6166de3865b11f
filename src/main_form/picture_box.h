#pragma once

#include "picture/canvas.h"

#include <QWidget>

namespace ondulo {

/// The envelope picture: shows a canvas it does not own (the document's) stretched to the box's
/// size, and reports the mouse over it in the picture's own pixels.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    /// Shows `canvas`, which outlives the box; call `update()` after it changed.
    void display(const Canvas& canvas);
    /// The canvas shown.
    const Canvas& canvas() const { return *canvas_; }

    /// The level readout at `position`: the column (its envelope node), the level that column
    /// gives the envelope and the height of `position`, both in per cent of the picture.
    QString readout(QPoint position) const;

    /// Whether `position` lies on the picture where no other control covers it.
    bool isTopmostAt(QPoint position) const;

signals:
    /// A button was pressed over the picture, at `position` in the picture's pixels.
    void mousePressed(Qt::MouseButton button, QPoint position);
    /// The mouse moved with this button-and-modifier state.
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint position);
    /// A button was released.
    void mouseReleased();
    /// Enter was pressed while the picture had the keyboard (after drawing).
    void enterPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    /// Whether an event at `position` reaches the picture: always while the left button holds
    /// the mouse, otherwise only where the picture is the topmost control.
    bool reaches(QPoint position) const;

    static const Canvas kNothing;
    const Canvas* canvas_ = &kNothing;
    bool captured_ = false; ///< a left press holds the mouse until the left button is released
};

} // namespace ondulo

#pragma once

#include <QObject>
#include <QPoint>
#include <functional>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace ondulo {

class PictureBox;

/// The main window's input rules that no single control can keep, watched across the whole
/// application:
/// - menu shortcuts win over the focused control's own use of the same keys;
/// - the picture's undo and redo keys (Ctrl+Z; Ctrl+Y, Ctrl+Shift+Z) work wherever the focus
///   is, except in a text edit, whose own keys they are;
/// - the right and middle buttons do not capture the mouse: a move with only the right button
///   held, or a release of either, that went to the control where the button was pressed
///   reaches the picture while the pointer is over it.
class WindowInput : public QObject {
    Q_OBJECT
public:
    /// What the picture does with the input passed to it.
    struct PictureActions {
        std::function<void()> undo;
        std::function<void()> redo;
        std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, QPoint)> move;
        std::function<void()> release;
    };

    /// Watches every control of `window`, which owns this; `picture` lies in it.
    WindowInput(QWidget* window, PictureBox* picture, PictureActions actions);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Whether `watched` is a control of the window.
    bool inWindow(const QObject* watched) const;
    bool isMenuShortcut(const QKeyEvent& key) const;
    bool pictureKey(const QObject* watched, const QKeyEvent& key);
    void passToPicture(const QObject* watched, const QMouseEvent& event);

    QWidget* window_;
    PictureBox* picture_;
    PictureActions actions_;
};

} // namespace ondulo

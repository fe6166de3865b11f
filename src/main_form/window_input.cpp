/*
 * Filters the events of the whole application and acts on those meant for controls of one window.
 * Shortcut and undo or redo keys are settled here and kept from the control, while mouse events
 * are only watched: the picture's actions may be called, and the control still gets the event.
 */
#include "main_form/window_input.h"

#include "main_form/picture_box.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextEdit>

namespace ondulo {

WindowInput::WindowInput(QWidget* window, PictureBox* picture, PictureActions actions)
    : QObject(window), window_(window), picture_(picture), actions_(std::move(actions)) {
    qApp->installEventFilter(this);
}

bool WindowInput::inWindow(const QObject* watched) const {
    // Qt also delivers input to objects that are not widgets, such as the native window; the cast
    // gives null for these. Dialogs are widgets but have a window() of their own.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    return widget != nullptr && widget->window() == window_;
}

bool WindowInput::isMenuShortcut(const QKeyEvent& key) const {
    const QKeySequence keys(key.keyCombination());
    // The actions are looked up on each call, so a shortcut changed at run time is followed.
    for (const QAction* action : window_->findChildren<QAction*>())
        if (!action->shortcut().isEmpty() && action->shortcut() == keys)
            return true;
    return false;
}

bool WindowInput::pictureKey(const QObject* watched, const QKeyEvent& key) {
    if (qobject_cast<const QLineEdit*>(watched) != nullptr ||
        qobject_cast<const QTextEdit*>(watched) != nullptr)
        return false;
    const QKeyCombination keys = key.keyCombination();
    if (keys == QKeyCombination(Qt::ControlModifier, Qt::Key_Z)) {
        actions_.undo();
        return true;
    }
    if (keys == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
        keys == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
        actions_.redo();
        return true;
    }
    return false;
}

void WindowInput::passToPicture(const QObject* watched, const QMouseEvent& event) {
    // The picture gets its own events directly; passing them on would handle them twice.
    if (watched == picture_)
        return;
    // The comparison is exact: a move with the left button held as well is not passed. A release
    // is told by button(), since buttons() no longer contains the button let go.
    const bool move = event.type() == QEvent::MouseMove && event.buttons() == Qt::RightButton;
    const bool release = event.type() == QEvent::MouseButtonRelease &&
                         (event.button() == Qt::RightButton || event.button() == Qt::MiddleButton);
    if (!move && !release)
        return;
    // The event's own position is relative to the control that received it, so the global one is
    // converted.
    const QPoint at = picture_->mapFromGlobal(event.globalPosition().toPoint());
    if (!picture_->isTopmostAt(at))
        return;
    if (move)
        actions_.move(event.buttons(), event.modifiers(), at);
    else
        actions_.release();
}

bool WindowInput::eventFilter(QObject* watched, QEvent* event) {
    if (!inWindow(watched))
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        if (!isMenuShortcut(*static_cast<QKeyEvent*>(event)))
            return false;
        // An accepted override would hand the keys to the focused control as ordinary input.
        // Ignored and withheld from the control, the event lets Qt go on to trigger the shortcut.
        event->ignore();
        return true;
    case QEvent::KeyPress:
        return pictureKey(watched, *static_cast<QKeyEvent*>(event));
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        passToPicture(watched, *static_cast<QMouseEvent*>(event));
        return false;
    default:
        return false;
    }
}

} // namespace ondulo

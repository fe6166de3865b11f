/*
 * Watches the key events of the whole application and turns some of them into preview commands.
 * The decision is made in actionFor from the receiving widget, the key and the preview's state,
 * and eventFilter carries it out. Shortcut overrides, presses and releases all go through that
 * same decision, and returning true keeps the event from the widget.
 */
#include "main_form/preview_keys.h"

#include "preview/preview_form.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ondulo {

namespace {

// Characters typed into these fields must stay text instead of sounding notes; F5 and Escape are
// not held back by this test.
bool typingIn(const QObject* watched) {
    return qobject_cast<const QLineEdit*>(watched) != nullptr ||
           qobject_cast<const QTextEdit*>(watched) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(watched) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(watched) != nullptr;
}

} // namespace

PreviewKeys::PreviewKeys(QWidget* window, TPreviewForm* preview, std::function<void()> exit)
    : QObject(window), window_(window), preview_(preview), exit_(std::move(exit)) {
    qApp->installEventFilter(this);
}

PreviewKeys::Action PreviewKeys::actionFor(const QObject* watched, const QKeyEvent& key) const {
    const auto* widget = qobject_cast<const QWidget*>(watched);
    // An application filter also sees events sent to objects that are not widgets; the key is
    // acted on when it reaches a widget.
    if (widget == nullptr)
        return Action::None;
    const QWidget* window = widget->window();
    const bool inPreview = window == preview_;
    // Keys in other top-level windows, such as a dialog, pass through untouched.
    if (!inPreview && window != window_)
        return Action::None;
    const QKeyCombination keys = key.keyCombination();
    if (keys == QKeyCombination(Qt::Key_F5))
        return Action::Toggle;
    if (keys == QKeyCombination(Qt::Key_Escape)) {
        // Escape goes one step at a time: a playing preview is stopped first, and a further press
        // closes the preview or exits.
        if (preview_->playing())
            return Action::Stop;
        return inPreview ? Action::Close : Action::Exit;
    }
    // A held key repeats its press; swallowing the repeats keeps the note from being started again
    // and again.
    if (preview_->isVisible() && !typingIn(watched) && TPreviewForm::noteKey(key) >= 0)
        return key.isAutoRepeat() ? Action::Swallow : Action::Note;
    return Action::None;
}

bool PreviewKeys::eventFilter(QObject* watched, QEvent* event) {
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (event->type() == QEvent::KeyRelease) {
        // A note key let go: its note fades out (a key repeat's release is not one).
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (actionFor(watched, key) != Action::Note)
            return false;
        preview_->noteOff(TPreviewForm::noteKey(key), key.timestamp());
        return true;
    }
    if (!override && event->type() != QEvent::KeyPress)
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    const Action action = actionFor(watched, key);
    if (action == Action::None)
        return false;
    // The command waits for the key press that follows, so one stroke does not run it twice.
    if (override) {
        // Taken as a key press, so that no window's shortcut claims it.
        event->accept();
        return true;
    }
    switch (action) {
    case Action::Toggle:
        preview_->toggle();
        break;
    case Action::Stop:
        preview_->stop();
        break;
    case Action::Close:
        preview_->close();
        break;
    case Action::Exit:
        exit_();
        break;
    case Action::Note:
        preview_->noteOn(TPreviewForm::noteKey(key), key.timestamp());
        break;
    case Action::Swallow:
    case Action::None:
        break;
    }
    return true;
}

} // namespace ondulo

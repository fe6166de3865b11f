#include "main_form/paste_guard.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <optional>

namespace ondulo {

namespace {

bool isTextEdit(const QObject* object) {
    return qobject_cast<const QTextEdit*>(object) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(object) != nullptr;
}

// The text control that `watched` is, or whose viewport it is (mouse events go there).
bool isTextControl(const QObject* watched) {
    return watched != nullptr && (qobject_cast<const QLineEdit*>(watched) != nullptr ||
                                  isTextEdit(watched) || isTextEdit(watched->parent()));
}

// Which clipboard an event would paste from, if it is a paste at all.
std::optional<QClipboard::Mode> pasteSource(const QEvent& event) {
    if (event.type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(event);
        if (!key.matches(QKeySequence::Paste))
            return std::nullopt;
        // Text edits paste the selection on Ctrl+Shift+Insert where the system has one.
        const bool selection =
            key.keyCombination() ==
                QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Insert) &&
            QGuiApplication::clipboard()->supportsSelection();
        return selection ? QClipboard::Selection : QClipboard::Clipboard;
    }
    if (event.type() == QEvent::MouseButtonRelease &&
        static_cast<const QMouseEvent&>(event).button() == Qt::MiddleButton &&
        QGuiApplication::clipboard()->supportsSelection())
        return QClipboard::Selection;
    return std::nullopt;
}

} // namespace

PasteGuard::PasteGuard(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

bool PasteGuard::clipboardYieldsNothing(bool selection) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(
        selection ? QClipboard::Selection : QClipboard::Clipboard);
    return data == nullptr || data->formats().isEmpty();
}

bool PasteGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!isTextControl(watched))
        return false;
    const auto source = pasteSource(*event);
    return source && clipboardYieldsNothing(*source == QClipboard::Selection);
}

} // namespace ondulo

/*
 * Keeps the limit by looking at events before the edit gets them. Each is either left to the edit,
 * swallowed, or replaced by a call to insertFitting, which cuts the text to the room left. That
 * room is the limit less the text that stays once the selection is replaced. Returning true
 * withholds the event from the edit, so a text inserted here does not go in a second time.
 */
#include "main_form/typing_limit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <memory>

namespace ondulo {

TypingLimit::TypingLimit(QLineEdit* edit, int maxChars)
    : QObject(edit), edit_(edit), maxChars_(maxChars) {
    edit->installEventFilter(this);
}

void TypingLimit::insertFitting(const QString& text) {
    // The selection will be replaced, so it does not count. With a limit of 5 and "234" selected
    // in "12345", 2 characters are kept and 3 more fit: "6789" goes in as "678".
    const qsizetype kept = edit_->text().size() - edit_->selectedText().size();
    const qsizetype room = maxChars_ - kept;
    // Only the first line of a pasted text, as the edit itself would take it.
    const QString line = text.section(QLatin1Char('\n'), 0, 0);
    // The room is negative when the program has set a longer text, and left() with a negative
    // count returns the whole string. With no room or no text, inserting an empty string would
    // still delete the selection.
    if (room > 0 && !line.isEmpty())
        edit_->insert(line.left(room));
}

bool TypingLimit::keyPress(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        if (!edit_->isReadOnly())
            insertFitting(QGuiApplication::clipboard()->text());
        return true;
    }
    const QString typed = event->text();
    // Arrows, Backspace, Delete and control keys carry no printable text and go on to the edit, so
    // a text over the limit can still be shortened.
    if (typed.isEmpty() || !typed.front().isPrint())
        return false;
    const qsizetype kept = edit_->text().size() - edit_->selectedText().size();
    // With a limit of 3 and "123" in the edit, a typed 4 makes 4 characters and is swallowed; with
    // the 2 selected it makes 3 and passes.
    return kept + typed.size() > maxChars_;
}

void TypingLimit::showContextMenu(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(edit_->createStandardContextMenu());
    // The standard Paste entry would insert the whole clipboard: it pastes what fits instead.
    for (QAction* action : menu->actions()) {
        // Only the beginning is compared, because the entry's text may go on with its shortcut.
        // QLineEdit::tr finds the same translation the menu was built with.
        if (!action->text().startsWith(QLineEdit::tr("&Paste")))
            continue;
        // Without this the edit's own paste would run as well as the one connected below.
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this,
                [this] { insertFitting(QGuiApplication::clipboard()->text()); });
    }
    // exec() returns only when the menu has closed, so the menu can be deleted at the end of this
    // method.
    menu->exec(event->globalPos());
}

bool TypingLimit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPress(static_cast<QKeyEvent*>(event));
    case QEvent::ContextMenu:
        showContextMenu(static_cast<QContextMenuEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease: {
        // The middle button pastes the selection where the system has one.
        auto* mouse = static_cast<QMouseEvent*>(event);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (mouse->button() != Qt::MiddleButton || !clipboard->supportsSelection() ||
            edit_->isReadOnly())
            return false;
        // The text goes in where the button was released and replaces nothing, so the room is
        // measured against the whole text.
        edit_->deselect();
        edit_->setCursorPosition(edit_->cursorPositionAt(mouse->position().toPoint()));
        insertFitting(clipboard->text(QClipboard::Selection));
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // A move inside the edit keeps its length: the edit handles it itself.
        if (!drop->mimeData()->hasText() || edit_->isReadOnly() || drop->source() == edit_)
            return false;
        edit_->deselect();
        edit_->setCursorPosition(edit_->cursorPositionAt(drop->position().toPoint()));
        insertFitting(drop->mimeData()->text());
        drop->acceptProposedAction();
        edit_->setFocus(Qt::MouseFocusReason);
        return true;
    }
    default:
        return false;
    }
}

} // namespace ondulo

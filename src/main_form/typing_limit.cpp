#include "typing_limit.h"

#include <QKeyEvent>
#include <QLineEdit>

TypingLimit::TypingLimit(QLineEdit* edit, int maxChars) : QObject(edit), edit_(edit), maxChars_(maxChars) {
    edit->installEventFilter(this);
}

bool TypingLimit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress)
        return false;
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    if (typed.isEmpty() || !typed.front().isPrint())
        return false;
    const qsizetype kept = edit_->text().size() - edit_->selectedText().size();
    return kept + typed.size() > maxChars_;
}

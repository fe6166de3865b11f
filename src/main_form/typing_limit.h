#pragma once

#include <QObject>

class QContextMenuEvent;
class QKeyEvent;
class QLineEdit;
class QString;

namespace ondulo {

/// Limits how many characters the user can put into an edit, without limiting what the program
/// puts there: a longer text set by the program is shown whole and can still be shortened.
/// Typing a character that does not fit does nothing; a paste (Shift+Insert, the context
/// menu, the middle button) or a drop inserts only as many characters as fit.
class TypingLimit : public QObject {
    Q_OBJECT
public:
    /// Watches `edit`, which owns the limit.
    TypingLimit(QLineEdit* edit, int maxChars);

    /// Inserts the beginning of `text` that fits in place of the selection.
    void insertFitting(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyPress(QKeyEvent* event);
    void showContextMenu(QContextMenuEvent* event);

    QLineEdit* edit_;
    int maxChars_;
};

} // namespace ondulo

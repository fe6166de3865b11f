#pragma once

#include <QObject>

class QLineEdit;

/// Limits how many characters can be typed into an edit, without limiting what the program
/// puts there: a longer text set by the program is shown whole and can still be shortened.
class TypingLimit : public QObject {
    Q_OBJECT
public:
    /// Watches `edit`, which owns the limit.
    TypingLimit(QLineEdit* edit, int maxChars);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    int maxChars_;
};

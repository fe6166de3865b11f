#pragma once

#include "main_form/user_dialogs.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

/// Answers every box at once and remembers what was shown. File dialogs take their answers
/// from `answers` in order: a name confirms, nothing cancels.
class RecordingDialogs : public ondulo::UserDialogs {
public:
    void messageBox(const QString& text) override { messages << text; }
    void warningBox(QWidget*, const QString& text) override {
        warnings << text;
        if (whileWarning)
            whileWarning();
    }
    void errorBox(QWidget*, const QString& text) override { errors << text; }
    bool execute(QWidget*, ondulo::FileDialog& dialog) override {
        dialogs << dialog.name;
        shown << dialog;
        offered << dialog.fileName;
        const std::optional<QString> answer =
            answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (!answer)
            return false;
        dialog.fileName = *answer;
        return true;
    }

    QStringList messages;
    QStringList warnings;
    QStringList errors;
    QList<std::optional<QString>> answers;
    QStringList dialogs;                ///< names of the file dialogs shown
    QStringList offered;                ///< the name each dialog held when it opened
    QList<ondulo::FileDialog> shown;    ///< each file dialog as it was shown
    std::function<void()> whileWarning; ///< runs while a warning box is open
};

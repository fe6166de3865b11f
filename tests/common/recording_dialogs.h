#pragma once

#include "user_dialogs.h"

#include <QList>
#include <QStringList>
#include <optional>

/// Answers every box at once and remembers what was shown. File dialogs take their answers
/// from `answers` in order: a name confirms, nothing cancels.
class RecordingDialogs : public UserDialogs {
public:
    void messageBox(const QString& text) override { messages << text; }
    void warningBox(QWidget*, const QString& text) override { warnings << text; }
    void errorBox(QWidget*, const QString& text) override { errors << text; }
    bool execute(QWidget*, FileDialog& dialog) override {
        dialogs << dialog.name;
        offered << dialog.fileName;
        const std::optional<QString> answer = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (!answer)
            return false;
        dialog.fileName = *answer;
        return true;
    }

    QStringList messages;
    QStringList warnings;
    QStringList errors;
    QList<std::optional<QString>> answers;
    QStringList dialogs; ///< names of the file dialogs shown
    QStringList offered; ///< the name each dialog held when it opened
};

#pragma once

#include "user_dialogs.h"

#include <QStringList>

/// Answers every box at once and remembers what was shown.
class RecordingDialogs : public UserDialogs {
public:
    void messageBox(const QString& text) override { messages << text; }
    void warningBox(QWidget*, const QString& text) override { warnings << text; }
    void errorBox(QWidget*, const QString& text) override { errors << text; }

    QStringList messages;
    QStringList warnings;
    QStringList errors;
};

#pragma once

#include "main_form/user_dialogs.h"

#include <exception>

class QWidget;

namespace ondulo {

/// Shows a failed operation's error in the standard error box over `owner`.
void show_error(UserDialogs& dialogs, QWidget* owner, const std::exception& error);

/// Runs a command; a failure ends it and reaches the error box. Tells whether it succeeded.
template <typename Command> bool guarded(UserDialogs& dialogs, QWidget* owner, Command&& command) {
    try {
        command();
        return true;
    } catch (const std::exception& error) {
        show_error(dialogs, owner, error);
        return false;
    }
}

} // namespace ondulo

/*
 * Reads an exception's text as UTF-8 and closes it with a full stop for the error box.
 */
#include "main_form/guarded.h"

#include "fileio/file_error.h"

#include <QString>

namespace ondulo {

void show_error(UserDialogs& dialogs, QWidget* owner, const std::exception& error) {
    dialogs.errorBox(owner, QString::fromStdString(with_full_stop(error.what())));
}

} // namespace ondulo

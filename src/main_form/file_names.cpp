/*
 * Turns a Qt name into the core's byte path, applies the core's rule there and turns a resulting
 * path back into a Qt name.
 */
#include "main_form/file_names.h"

#include "fileio/path_parts.h"
#include "qt_path/local_path.h"

#include <QLabel>

namespace ondulo {

std::string extension_of_name(const QString& name) {
    return extension_of(to_local_path(name));
}

QString file_name_part_of(const QString& name) {
    return from_local_path(file_name_part(to_local_path(name)));
}

QString sound_file_of(const QString& picture) {
    return from_local_path(change_extension(to_local_path(picture), "wav"));
}

void set_caption(QLabel* label, const QString& text) {
    label->setText(text);
    // New text alone leaves the label at its old size.
    label->adjustSize();
}

} // namespace ondulo

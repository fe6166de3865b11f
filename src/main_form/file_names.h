#pragma once

#include <QString>
#include <string>

class QLabel;

namespace ondulo {

// The path rules of the core, for the window's file names (a name's own bytes, whatever they
// are).

/// The extension of `name`, with its dot, as the core finds it.
std::string extension_of_name(const QString& name);
/// The file name without its folder.
QString file_name_part_of(const QString& name);
/// The sound of a picture lies beside it, with its name.
QString sound_file_of(const QString& picture);

/// Sets a label that sizes itself to its text.
void set_caption(QLabel* label, const QString& text);

} // namespace ondulo

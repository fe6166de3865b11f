#pragma once

#include <string>

namespace ondulo {

/// The text after the last folder separator of `path` (the whole path when it has none).
std::string file_name_part(const std::string& path);

/// The folder of `path` up to and including its last separator; empty for a bare name.
std::string folder_part(const std::string& path);

/// The extension of `path`: from the last "." of its file-name part to the end, dot
/// included; empty when the file-name part has no ".".
std::string extension_of(const std::string& path);

/// `path` with its extension replaced by `extension` (given without its dot): the derived
/// file lies in the same folder and bears the same base name. A name without an extension
/// gets "." and `extension` appended; a dot in a folder name is never taken for one.
std::string change_extension(const std::string& path, const std::string& extension);

} // namespace ondulo

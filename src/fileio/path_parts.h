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

} // namespace ondulo

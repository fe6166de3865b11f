#pragma once

#include <string>

namespace ondulo {

/// `path` with its extension replaced by `extension` (given without its dot): the derived
/// file lies in the same folder and bears the same base name. A name without an extension
/// gets "." and `extension` appended; a dot in a folder name is never taken for one.
std::string change_extension(const std::string& path, const std::string& extension);

} // namespace ondulo

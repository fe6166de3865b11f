/*
 * Swaps a path's extension by cutting off what extension_of reports, then appending a dot and
 * `extension`.
 */
#include "synth/change_extension.h"

#include "fileio/path_parts.h"

namespace ondulo {

std::string change_extension(const std::string& path, const std::string& extension) {
    const std::string current = extension_of(path);
    return path.substr(0, path.size() - current.size()) + "." + extension;
}

} // namespace ondulo

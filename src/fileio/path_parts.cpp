/*
 * Splits paths purely as text at the last slash, without asking the file system.
 */
#include "fileio/path_parts.h"

namespace ondulo {

namespace {

std::string::size_type nameStart(const std::string& path) {
    const auto sep = path.find_last_of('/');
    return sep == std::string::npos ? 0 : sep + 1;
}

} // namespace

std::string file_name_part(const std::string& path) {
    return path.substr(nameStart(path));
}

std::string folder_part(const std::string& path) {
    return path.substr(0, nameStart(path));
}

std::string extension_of(const std::string& path) {
    const auto start = nameStart(path);
    const auto dot = path.find_last_of('.');
    // A dot before the name belongs to a folder: in "a.b/c" the dot is at 1 and the name starts at
    // 4, so there is no extension.
    if (dot == std::string::npos || dot < start)
        return {};
    return path.substr(dot);
}

std::string change_extension(const std::string& path, const std::string& extension) {
    const std::string current = extension_of(path);
    return path.substr(0, path.size() - current.size()) + "." + extension;
}

} // namespace ondulo

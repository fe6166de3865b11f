#pragma once

#include <string>

namespace ondulo {

/// Copies `source` to `destination`, replacing an existing destination only once the copy is
/// complete. Copying a file onto itself is refused. Throws `StreamError`: "Cannot open file"
/// for the source, "Cannot create file" for the destination, "Stream read error" and
/// "Stream write error"; the destination is then left as it was.
void copy_file_safely(const std::string& source, const std::string& destination);

} // namespace ondulo

#pragma once

#include "fileio/safe_file_writer.h"

#include <cstddef>
#include <optional>
#include <string>

namespace ondulo {

/// A safe write (see `SafeFileWriter`) that fails as a file stream does: `StreamError`
/// "Cannot create file "<path>". <reason>" when the file cannot be created, "Stream write
/// error" when writing or completing it fails.
class StreamWriter {
public:
    explicit StreamWriter(const std::string& path);

    void write(const void* data, std::size_t size);
    /// Puts the complete file in place of the target.
    void commit();

private:
    std::optional<SafeFileWriter> writer_;
};

} // namespace ondulo

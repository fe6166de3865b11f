#pragma once

#include <stdexcept>
#include <string>

namespace ondulo {

/// A failed file operation, carrying the runtime error number the user is shown.
///
/// The numbers follow the classic runtime's I/O errors: 2 "File not found", 3 "Invalid
/// filename", 4 "Too many open files", 5 "File access denied", 100 "Read beyond end of file",
/// 101 "Disk full", 106 "Invalid numeric input"; any other number reads "I/O error N".
class FileError : public std::runtime_error {
public:
    static constexpr int kFileNotFound = 2;
    static constexpr int kInvalidFilename = 3;
    static constexpr int kTooManyOpenFiles = 4;
    static constexpr int kAccessDenied = 5;
    static constexpr int kReadBeyondEnd = 100;
    static constexpr int kDiskFull = 101;
    static constexpr int kInvalidNumericInput = 106;

    explicit FileError(int code, int systemError = 0);

    /// Maps an errno value met while working on `path` to the runtime's error number.
    static FileError fromErrno(int err, const std::string& path);

    int code() const noexcept { return code_; }
    /// The errno value behind the error, 0 when there is none.
    int systemError() const noexcept { return systemError_; }

    /// The message text for an error number, without a trailing full stop.
    static std::string textFor(int code);

private:
    FileError(int code, int systemError, const std::string& text);

    int code_;
    int systemError_;
};

/// An error message as the user sees it: `text` with a full stop added when it has none.
std::string with_full_stop(const std::string& text);

} // namespace ondulo

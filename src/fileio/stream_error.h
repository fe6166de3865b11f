#pragma once

#include <stdexcept>
#include <string>

namespace ondulo {

/// A failed file stream: a file that could not be opened, created, read or written, or whose
/// content is not what the reader expects. `what()` is the text the user sees (UTF-8).
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    /// "Cannot open file "<full path>". <reason>"
    static StreamError cannotOpen(const std::string& path, int err);
    /// "Cannot create file "<full path>". <reason>"
    static StreamError cannotCreate(const std::string& path, int err);
    static StreamError readError() { return StreamError("Stream read error"); }
    static StreamError writeError() { return StreamError("Stream write error"); }
};

} // namespace ondulo

#include "fileio/stream_error.h"

#include <cstring>
#include <filesystem>

namespace ondulo {

namespace {

std::string describe(const char* what, const std::string& path, int err) {
    // An empty name stays empty: made absolute it would name the current folder.
    std::error_code ec;
    const std::filesystem::path full =
        path.empty() ? std::filesystem::path() : std::filesystem::absolute(path, ec);
    return std::string(what) + " \"" + (ec ? path : full.string()) + "\". " + std::strerror(err);
}

} // namespace

StreamError StreamError::cannotOpen(const std::string& path, int err) {
    return StreamError(describe("Cannot open file", path, err));
}

StreamError StreamError::cannotCreate(const std::string& path, int err) {
    return StreamError(describe("Cannot create file", path, err));
}

} // namespace ondulo

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ondulo {

/// Writes a file that replaces `target` only once it is complete.
///
/// The bytes go to a temporary file in the target's folder, buffered; `commit()` flushes,
/// syncs and renames it over the target. Until then, and whenever anything fails, the
/// previous file stays as it was and the temporary file is removed. A target that may not be
/// written (a read-only file, folder or file system) is refused as the plain write would be.
/// Every failure throws `FileError`.
class SafeFileWriter {
public:
    explicit SafeFileWriter(const std::string& target);
    ~SafeFileWriter();

    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    void write(const void* data, std::size_t size);
    void commit();

    /// The path the finished file will have.
    const std::string& target() const noexcept { return target_; }

private:
    void flush();
    void discard() noexcept;

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
};

/// Writes `size` bytes as the whole new content of `target`, safely.
void write_file_safely(const std::string& target, const void* data, std::size_t size);

} // namespace ondulo

#pragma once

#include "fileio/write_behind.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ondulo {

/// Writes a file that replaces `target` only once it is complete, and leaves nothing behind
/// when it is not.
///
/// The bytes go to an unnamed temporary file in the target's folder (`O_TMPFILE`), buffered;
/// `commit()` flushes, syncs, gives it a name and renames it over the target. Until then the
/// file has no name, so a process that dies on the way, however it dies, leaves no debris.
/// Where the file system has no unnamed files, a hidden named one stands in; it is removed on
/// any failure, and `remove_pending_temporary_file()` removes it from a signal handler. A
/// target that may not be written (a read-only file, folder or file system) is refused as the
/// plain write would be. Every failure throws `FileError`.
class SafeFileWriter {
public:
    explicit SafeFileWriter(const std::string& target);
    ~SafeFileWriter();

    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    void write(const void* data, std::size_t size);
    /// The open temporary file, for a writer that writes and seeks it itself (call `write`
    /// for none of the same bytes). It stays owned here.
    int descriptor() noexcept;
    void commit();

    /// The path the finished file will have.
    const std::string& target() const noexcept { return target_; }
    /// Whether the temporary file has no name (else a named one stands in).
    bool unnamed() const noexcept { return temp_.empty(); }

private:
    void flush();
    void discard() noexcept;

    std::string target_;
    std::string temp_; ///< the named stand-in, if any
    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;                ///< bytes handed to the file so far
    std::unique_ptr<WriteBehind> writeBehind_; ///< from the first few megabytes on
};

/// Removes the named temporary file of a write in progress, if there is one. Async-signal-safe:
/// for handlers of signals that end the process.
void remove_pending_temporary_file() noexcept;

/// Writes `size` bytes as the whole new content of `target`, safely.
void write_file_safely(const std::string& target, const void* data, std::size_t size);

} // namespace ondulo

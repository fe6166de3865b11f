#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace ondulo {

/// Keeps the disk busy with a file's data while more of it is being made. Each `request` starts
/// the write-out of the bytes written so far and has a thread of its own wait until they are
/// on the disk (`fdatasync`), so that the final sync has only the last part left to wait for:
/// a disk with a write cache empties it only when asked, and a sync of the whole file at the
/// end would wait for all of it.
///
/// Only a head start: the owner still syncs the file at the end. A sync that fails here is
/// kept and returned by `finish()`, since the system reports a write error only once.
class WriteBehind {
public:
    explicit WriteBehind(int fd);
    ~WriteBehind();

    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    /// The file's first `written` bytes are written: start them towards the disk.
    void request(std::uint64_t written);
    /// Waits for the syncs requested and stops the thread; returns the error number of the
    /// first sync that failed, 0 if none did.
    int finish();

private:
    void run();

    int fd_;
    std::uint64_t started_ = 0; ///< bytes whose write-out has been started
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool stopping_ = false;
    int error_ = 0;
    std::thread thread_;
};

} // namespace ondulo

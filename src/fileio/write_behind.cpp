/*
 * The owner's thread starts the write-out and raises a flag; the worker syncs with the mutex
 * released, so a request need not wait for a running sync.
 */
#include "fileio/write_behind.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ondulo {

WriteBehind::WriteBehind(int fd) : fd_(fd), thread_([this] { run(); }) {}

WriteBehind::~WriteBehind() {
    finish();
}

void WriteBehind::request(std::uint64_t written) {
    if (written <= started_)
        return;
    // Only a hint: a failure shows in the syncs.
    ::sync_file_range(fd_, static_cast<off64_t>(started_), static_cast<off64_t>(written - started_),
                      SYNC_FILE_RANGE_WRITE);
    started_ = written;
    {
        std::lock_guard lock(mutex_);
        // A flag, not a count: requests made during a sync merge into one further fdatasync, which
        // covers them all.
        pending_ = true;
    }
    wake_.notify_one();
}

int WriteBehind::finish() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
    return error_;
}

void WriteBehind::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        // Pending is tested before stopping, so a request made just before finish is still synced.
        if (!pending_)
            return;
        pending_ = false;
        lock.unlock();
        const int err = ::fdatasync(fd_) == 0 ? 0 : errno;
        lock.lock();
        if (error_ == 0)
            error_ = err;
    }
}

} // namespace ondulo

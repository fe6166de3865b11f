#pragma once

#include <string>
#include <unistd.h>

namespace ondulo {

/// An open file descriptor, closed when it goes (-1: none).
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

/// Opens `path` (the system's bytes) for reading, without ever waiting on it: what is not a
/// regular file is refused before anything is read, so that a pipe nobody writes into, or a
/// device, cannot hold a reader for ever. Returns the descriptor (blocking reads, closed on
/// exec), or -1 with `errno`: the system's reason, EISDIR for a folder, ENODEV for a pipe, a
/// device or a socket.
int open_input_file(const std::string& path);

} // namespace ondulo

/*
 * Reads the source through one descriptor in pieces of up to 64 KiB and hands them to a
 * StreamWriter. The destination changes only in the final commit, so an exception before it leaves
 * the old file in place.
 */
#include "fileio/copy_file.h"

#include "fileio/input_file.h"

#include "fileio/stream_error.h"
#include "fileio/stream_writer.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondulo {

namespace {

// Device and inode together identify a file, so a hard or symbolic link to the source counts as
// the source. A destination that does not exist fails stat and gives false.
bool sameFile(int fd, const std::string& path) {
    struct stat a {};
    struct stat b {};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

} // namespace

void copy_file_safely(const std::string& source, const std::string& destination) {
    const FileDescriptor in{open_input_file(source)};
    if (in.fd < 0)
        throw StreamError::cannotOpen(source, errno);
    // The source is held open while it is copied: it cannot be its own destination.
    if (sameFile(in.fd, destination))
        throw StreamError::cannotCreate(destination, EBUSY);

    StreamWriter out(destination);
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw StreamError::readError();
        if (n == 0)
            break;
        out.write(buffer.data(), static_cast<std::size_t>(n));
    }
    out.commit();
}

} // namespace ondulo

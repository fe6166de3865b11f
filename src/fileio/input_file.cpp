/*
 * Opens first and checks the type on the descriptor itself, so the file checked is the file later
 * read, even if the path is replaced in between.
 */
#include "fileio/input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondulo {

int open_input_file(const std::string& path) {
    // Non-blocking, so that opening a pipe with no writer returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    int refusal = 0;
    if (::fstat(fd, &status) != 0)
        refusal = errno;
    else if (S_ISDIR(status.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(status.st_mode))
        refusal = ENODEV;
    else if (const int flags = ::fcntl(fd, F_GETFL);
             flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        refusal = errno;
    if (refusal == 0)
        return fd;
    ::close(fd);
    // Set after close, which may itself change errno; the caller finds the reason there.
    errno = refusal;
    return -1;
}

} // namespace ondulo

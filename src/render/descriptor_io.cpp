/*
 * Gives libsndfile five callbacks that work on a file descriptor, with offsets shifted so that the
 * sound begins at 0 wherever the descriptor stood. The library hands each callback the object that
 * open() passed to it, so that object must outlive the SNDFILE. Failures of write and seek are
 * kept in the object for the caller to ask about afterwards.
 */
#include "render/descriptor_io.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ondulo {

namespace {

DescriptorIo& self(void* data) {
    return *static_cast<DescriptorIo*>(data);
}

} // namespace

DescriptorIo::DescriptorIo(int fd) : fd_(fd), base_(::lseek(fd, 0, SEEK_CUR)) {
    // A descriptor that cannot seek, such as a pipe, has no position, and counting then starts at
    // 0.
    if (base_ < 0)
        base_ = 0;
}

SNDFILE* DescriptorIo::open(SF_INFO& info) {
    static SF_VIRTUAL_IO io{&DescriptorIo::length, &DescriptorIo::seek, &DescriptorIo::read,
                            &DescriptorIo::write, &DescriptorIo::tell};
    return sf_open_virtual(&io, SFM_WRITE, &info, this);
}

sf_count_t DescriptorIo::length(void* data) {
    DescriptorIo& io = self(data);
    struct stat status {};
    if (::fstat(io.fd_, &status) != 0)
        return -1;
    return status.st_size > io.base_ ? status.st_size - io.base_ : 0;
}

sf_count_t DescriptorIo::seek(sf_count_t offset, int whence, void* data) {
    DescriptorIo& io = self(data);
    // Only SEEK_SET needs the base added, as the other two count from places already beyond it.
    // With a base of 128, seeking to 44 goes to 172 and returns 44.
    const off_t at = ::lseek(io.fd_, whence == SEEK_SET ? offset + io.base_ : offset, whence);
    if (at < 0) {
        if (io.error_ == 0)
            io.error_ = errno;
        return -1;
    }
    return at - io.base_;
}

sf_count_t DescriptorIo::read(void* ptr, sf_count_t count, void* data) {
    DescriptorIo& io = self(data);
    ssize_t done;
    do
        done = ::read(io.fd_, ptr, static_cast<std::size_t>(count));
    while (done < 0 && errno == EINTR);
    return done < 0 ? 0 : done;
}

// All of it, or the failure kept: a file system that fills up takes part of a write first.
sf_count_t DescriptorIo::write(const void* ptr, sf_count_t count, void* data) {
    DescriptorIo& io = self(data);
    const auto* bytes = static_cast<const char*>(ptr);
    sf_count_t written = 0;
    while (written < count) {
        const ssize_t done =
            ::write(io.fd_, bytes + written, static_cast<std::size_t>(count - written));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // A write that takes nothing sets no errno, so it is recorded as a full disk.
            if (io.error_ == 0)
                io.error_ = done < 0 ? errno : ENOSPC;
            break;
        }
        written += done;
    }
    return written;
}

sf_count_t DescriptorIo::tell(void* data) {
    DescriptorIo& io = self(data);
    const off_t at = ::lseek(io.fd_, 0, SEEK_CUR);
    return at < 0 ? -1 : at - io.base_;
}

} // namespace ondulo

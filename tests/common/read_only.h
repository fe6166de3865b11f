#pragma once

#include <QString>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

/// Makes a file or folder unwritable for as long as it lives. Running as root (as CI does),
/// permission bits do not stop writes, so the immutable attribute is used there; elsewhere the
/// write bits are cleared. `ok()` tells whether the protection took.
class ReadOnly {
public:
    explicit ReadOnly(const QString& path) : path_(path.toStdString()) {
        if (::geteuid() == 0)
            ok_ = setImmutable(true);
        else if (::stat(path_.c_str(), &before_) == 0)
            ok_ = ::chmod(path_.c_str(), before_.st_mode & ~0222u) == 0;
    }
    ~ReadOnly() {
        if (!ok_)
            return;
        if (::geteuid() == 0)
            setImmutable(false);
        else
            ::chmod(path_.c_str(), before_.st_mode);
    }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    bool ok() const { return ok_; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::string path_;
    struct stat before_ {};
    bool ok_ = false;
};

#define REQUIRE_READ_ONLY(guard)                                                                   \
    if (!(guard).ok())                                                                             \
    QSKIP("this file system cannot make a file read-only for this user")

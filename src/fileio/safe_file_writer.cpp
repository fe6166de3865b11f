#include "fileio/safe_file_writer.h"

#include "fileio/file_error.h"
#include "fileio/path_parts.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace ondulo {

namespace {

constexpr std::size_t kBufferSize = 1 << 18;
constexpr std::uint64_t kWriteBehindStep = 8 << 20;

// The file that a write to `path` really replaces: the end of a symbolic link, so that the
// link itself survives.
std::string resolveLink(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    std::array<char, PATH_MAX> resolved{};
    if (::realpath(path.c_str(), resolved.data()) == nullptr)
        return path;
    return resolved.data();
}

// Fails as the plain write would, before anything is written: an existing target must be
// writable (a read-only or immutable file, or a folder of that name, is refused).
void checkTargetWritable(const std::string& target) {
    // A device or a pipe is not a file to replace: the rename would put a plain file in its
    // place (for root, over /dev/full itself), and opening a pipe waits for its reader.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        throw FileError::fromErrno(EACCES, target);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != ENOENT)
        throw FileError::fromErrno(errno, target);
}

// A fresh hidden name beside the target.
std::string hiddenName(const std::string& target, std::mt19937& rng) {
    return folder_part(target) + "." + file_name_part(target) + "." +
           std::to_string(rng() % 1000000) + ".tmp";
}

std::mt19937 seeded() {
    std::random_device entropy;
    return std::mt19937(entropy());
}

int createNamedTemp(const std::string& target, std::string& tempPath) {
    std::mt19937 rng = seeded();
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = hiddenName(target, rng);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            throw FileError::fromErrno(errno, target);
    }
    throw FileError::fromErrno(EEXIST, target);
}

// An unnamed file in the target's folder; -1 where the file system has none.
int createUnnamedTemp(const std::string& target) {
    const std::string folder = folder_part(target).empty() ? "." : folder_part(target);
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0)
        return fd;
    // Not supported here (an old kernel says EISDIR): a named file stands in. Anything else
    // is the folder's own refusal.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return -1;
    throw FileError::fromErrno(errno, target);
}

// Gives the unnamed file `fd` a hidden name beside the target; returns it.
std::string linkUnnamed(int fd, const std::string& target) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::mt19937 rng = seeded();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = hiddenName(target, rng);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return name;
        if (errno != EEXIST)
            throw FileError::fromErrno(errno, target);
    }
    throw FileError::fromErrno(EEXIST, target);
}

// The named stand-in of the write in progress, for a signal handler to remove.
char pendingTemp[PATH_MAX];
volatile std::sig_atomic_t hasPendingTemp = 0;

void setPending(const std::string& path) {
    hasPendingTemp = 0;
    if (path.empty() || path.size() >= sizeof pendingTemp)
        return;
    std::memcpy(pendingTemp, path.c_str(), path.size() + 1);
    hasPendingTemp = 1;
}

} // namespace

SafeFileWriter::SafeFileWriter(const std::string& target) : target_(resolveLink(target)) {
    // An empty name names no file: it cannot be created, as opening it would fail.
    if (target_.empty())
        throw FileError::fromErrno(ENOENT, target_);
    checkTargetWritable(target_);
    fd_ = createUnnamedTemp(target_);
    if (fd_ < 0) {
        fd_ = createNamedTemp(target_, temp_);
        setPending(temp_);
    }
    // A replaced file keeps its permissions; a new one has 0666 less the umask, as created.
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0)
        ::fchmod(fd_, st.st_mode & 07777);
    buffer_.reserve(kBufferSize);
}

SafeFileWriter::~SafeFileWriter() {
    discard();
}

void SafeFileWriter::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::size_t room = kBufferSize - buffer_.size();
        const std::size_t part = size < room ? size : room;
        buffer_.insert(buffer_.end(), bytes, bytes + part);
        bytes += part;
        size -= part;
        if (buffer_.size() == kBufferSize)
            flush();
    }
}

int SafeFileWriter::descriptor() noexcept {
    return fd_;
}

void SafeFileWriter::flush() {
    const std::uint64_t before = written_;
    const std::uint8_t* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            discard();
            throw FileError::fromErrno(err, target_);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    buffer_.clear();
    // A large file goes to the disk while the rest of it is being made.
    if (written_ / kWriteBehindStep != before / kWriteBehindStep) {
        if (!writeBehind_)
            writeBehind_ = std::make_unique<WriteBehind>(fd_);
        writeBehind_->request(written_);
    }
}

void SafeFileWriter::commit() {
    flush();
    int err = writeBehind_ ? writeBehind_->finish() : 0;
    writeBehind_.reset();
    if (err == 0 && ::fsync(fd_) != 0)
        err = errno;
    if (err == 0 && temp_.empty()) {
        try {
            temp_ = linkUnnamed(fd_, target_);
            setPending(temp_);
        } catch (const FileError& e) {
            err = e.systemError();
        }
    }
    if (::close(fd_) != 0 && err == 0)
        err = errno;
    fd_ = -1;
    if (err == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0)
        err = errno;
    if (err != 0) {
        discard();
        throw FileError::fromErrno(err, target_);
    }
    temp_.clear();
    hasPendingTemp = 0;
}

void SafeFileWriter::discard() noexcept {
    writeBehind_.reset(); // before the file it syncs is closed
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
    hasPendingTemp = 0;
}

void remove_pending_temporary_file() noexcept {
    if (hasPendingTemp != 0)
        ::unlink(pendingTemp);
}

void write_file_safely(const std::string& target, const void* data, std::size_t size) {
    SafeFileWriter writer(target);
    writer.write(data, size);
    writer.commit();
}

} // namespace ondulo

#include "render/input_files.h"

#include "fileio/stream_error.h"
#include "picture/bitmap_file.h"
#include "settings/settings_file.h"

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondulo {

namespace {

/// A descriptor closed on every way out.
class OpenFile {
public:
    explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

std::string reason(int err) {
    switch (err) {
    case ENOENT:
        return "does not exist";
    case EACCES:
    case EPERM:
        return "cannot be read: permission denied";
    default:
        return std::string("cannot be read: ") + std::strerror(err);
    }
}

// The whole of a regular, non-empty file, or why not.
QByteArray wholeFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw InputError(reason(errno));
    if (S_ISDIR(status.st_mode))
        throw InputError("is a folder");
    const OpenFile file(path);
    if (file.fd() < 0)
        throw InputError(reason(errno));
    QByteArray bytes;
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(file.fd(), block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw InputError(reason(errno));
        if (n == 0)
            break;
        bytes.append(block, n);
    }
    if (bytes.isEmpty())
        throw InputError("is empty");
    return bytes;
}

} // namespace

SampleSettings read_settings_file(const std::string& path) {
    const QByteArray bytes = wholeFile(path);
    if (static_cast<std::size_t>(bytes.size()) != kSettingsFileSize)
        throw InputError("is not a settings file: " + std::to_string(bytes.size()) +
                         " bytes, a settings file has " + std::to_string(kSettingsFileSize));
    SampleSettings settings;
    try {
        LoadSampleSettings(settings, path);
    } catch (const std::exception& error) {
        throw InputError(std::string("cannot be read: ") + error.what());
    }
    return settings;
}

Bitmap read_picture_file(const std::string& path) {
    const QByteArray bytes = wholeFile(path);
    const auto notBitmap = [] {
        return InputError("is not a BMP picture this program reads: its headers are not those "
                          "of a Windows bitmap");
    };
    if (!bytes.startsWith("BM"))
        throw notBitmap();
    try {
        return decode_bitmap(bytes);
    } catch (const StreamError& error) {
        if (std::strcmp(error.what(), StreamError::readError().what()) == 0)
            throw InputError("is cut short: the file ends inside the picture (" +
                             std::to_string(bytes.size()) + " bytes)");
        throw notBitmap();
    }
}

} // namespace ondulo

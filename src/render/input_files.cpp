/*
 * Reads the renderer's input files whole and turns whatever is wrong with them into short phrases
 * that the caller puts after the file's name. Both readers go through InputFile, which owns the
 * descriptor, and then hand the bytes to the settings or bitmap decoder. Sizes and signatures are
 * checked before decoding, so that a wrong kind of file gets a message of its own.
 */
#include "render/input_files.h"

#include "fileio/input_file.h"
#include "fileio/stream_error.h"
#include "picture/bitmap_file.h"
#include "settings/settings_file.h"

#include <QByteArray>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondulo {

namespace {

/// An input file open for reading, closed on every way out.
class InputFile {
public:
    /// Opens `path`, or throws why it cannot be read.
    explicit InputFile(const std::string& path) : fd_(open_input_file(path)) {
        if (fd_ < 0)
            throw InputError(input_refusal(errno));
        struct stat status {};
        if (::fstat(fd_, &status) != 0) {
            // The errno is saved because close may change it. The close is done by hand, as a
            // constructor that throws never reaches its destructor.
            const int err = errno;
            ::close(fd_);
            throw InputError(input_refusal(err));
        }
        size_ = status.st_size;
        if (size_ == 0) {
            ::close(fd_);
            throw InputError("is empty");
        }
    }
    ~InputFile() { ::close(fd_); }
    // A copy would close the same descriptor twice.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    /// The size the file system gives (0 for what is not a regular file).
    std::int64_t size() const { return size_; }

    /// The whole of the file.
    QByteArray readAll() const {
        QByteArray bytes;
        char block[65536];
        for (;;) {
            const ssize_t n = ::read(fd_, block, sizeof block);
            // A signal that interrupts the read is no failure, and the read is tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw InputError(input_refusal(errno));
            if (n == 0)
                break;
            bytes.append(block, n);
        }
        // The file may have been emptied between the size check and the reading.
        if (bytes.isEmpty())
            throw InputError("is empty");
        return bytes;
    }

private:
    int fd_;
    std::int64_t size_ = 0;
};

InputError notSettings(std::int64_t size) {
    return InputError("is not a settings file: " + std::to_string(size) +
                      " bytes, a settings file has " + std::to_string(kSettingsFileSize));
}

} // namespace

// Each phrase follows a file name and a colon or stands in a JSON error, so it has neither capital
// nor full stop. An errno without a phrase of its own gets the system's text.
std::string input_refusal(int err) {
    switch (err) {
    case ENOENT:
        return "does not exist";
    case EISDIR:
        return "is a folder";
    case ENODEV:
        return "is not a file: a pipe or a device";
    case EACCES:
    case EPERM:
        return "cannot be read: permission denied";
    default:
        return std::string("cannot be read: ") + std::strerror(err);
    }
}

SampleSettings read_settings_file(const std::string& path) {
    const InputFile file(path);
    // Refused by its size before it is read: a sound given by mistake may be large.
    if (file.size() > 0 && file.size() != static_cast<std::int64_t>(kSettingsFileSize))
        throw notSettings(file.size());
    const QByteArray bytes = file.readAll();
    // Checked again on the bytes in hand, since the file may have changed since its size was
    // taken, and the copy below needs exactly this many.
    if (static_cast<std::size_t>(bytes.size()) != kSettingsFileSize)
        throw notSettings(bytes.size());
    std::array<std::uint8_t, kSettingsFileSize> fields{};
    std::memcpy(fields.data(), bytes.constData(), fields.size());
    return decode_settings(fields);
}

Bitmap read_picture_file(const std::string& path) {
    // The temporary InputFile closes its descriptor at the end of this statement, before decoding
    // starts.
    const QByteArray bytes = InputFile(path).readAll();
    const auto notBitmap = [] {
        return InputError("is not a BMP picture this program reads: its headers are not those "
                          "of a Windows bitmap");
    };
    if (!bytes.startsWith("BM"))
        throw notBitmap();
    try {
        return decode_bitmap(bytes);
    } catch (const StreamError& error) {
        // The kind of StreamError is told by its text: a read error means that the data ran out,
        // and other errors mean headers that are not understood.
        if (std::strcmp(error.what(), StreamError::readError().what()) == 0)
            throw InputError("is cut short: the file ends inside the picture (" +
                             std::to_string(bytes.size()) + " bytes)");
        throw notBitmap();
    }
}

} // namespace ondulo

#include "fileio/file_error.h"

#include "fileio/path_parts.h"

#include <cerrno>
#include <sys/stat.h>

namespace ondulo {

FileError::FileError(int code, int systemError) : FileError(code, systemError, textFor(code)) {}

FileError::FileError(int code, int systemError, const std::string& text)
    : std::runtime_error(text), code_(code), systemError_(systemError) {}

std::string FileError::textFor(int code) {
    switch (code) {
    case kFileNotFound:
        return "File not found";
    case kInvalidFilename:
        return "Invalid filename";
    case kTooManyOpenFiles:
        return "Too many open files";
    case kAccessDenied:
        return "File access denied";
    case kReadBeyondEnd:
        return "Read beyond end of file";
    case kDiskFull:
        return "Disk full";
    case kInvalidNumericInput:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}

namespace {

bool folderExists(const std::string& path) {
    const std::string folder = folder_part(path);
    struct stat st {};
    return ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

FileError FileError::fromErrno(int err, const std::string& path) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        // A missing file in an existing folder is "not found"; a missing folder makes the
        // whole name invalid, as the classic runtime reports a missing path.
        return FileError(folderExists(path) ? kFileNotFound : kInvalidFilename, err);
    case ENAMETOOLONG:
        return FileError(kInvalidFilename, err);
    case EMFILE:
    case ENFILE:
        return FileError(kTooManyOpenFiles, err);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENODEV: // a pipe or a device, which Ondulo does not read
    case ETXTBSY:
        return FileError(kAccessDenied, err);
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return FileError(kDiskFull, err);
    default:
        // An error without a text of its own shows its number, even where that number
        // coincides with one of the named errors above.
        return FileError(err, err, "I/O error " + std::to_string(err));
    }
}

std::string with_full_stop(const std::string& text) {
    return !text.empty() && text.back() == '.' ? text : text + '.';
}

} // namespace ondulo

/*
 * Forwards to a SafeFileWriter and turns its FileError into StreamError; only a failed creation
 * keeps the path and the system's reason.
 */
#include "fileio/stream_writer.h"

#include "fileio/file_error.h"
#include "fileio/stream_error.h"

namespace ondulo {

StreamWriter::StreamWriter(const std::string& path) {
    try {
        // Built in place, since SafeFileWriter cannot be copied, and inside the try, so its
        // constructor's exceptions are caught.
        writer_.emplace(path);
    } catch (const FileError& e) {
        throw StreamError::cannotCreate(path, e.systemError());
    }
}

void StreamWriter::write(const void* data, std::size_t size) {
    try {
        writer_->write(data, size);
    } catch (const FileError&) {
        throw StreamError::writeError();
    }
}

void StreamWriter::commit() {
    try {
        writer_->commit();
    } catch (const FileError&) {
        throw StreamError::writeError();
    }
}

} // namespace ondulo

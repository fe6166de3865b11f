#pragma once

#include <sndfile.h>

namespace ondulo {

/// libsndfile's file access over an open file descriptor, through its virtual I/O, so that
/// every write is seen: the library's own writers drop a short write on the floor for some
/// formats (its MP3 encoder among them), and report success over a cut-off file.
///
/// Offsets are counted from where the descriptor stood when this was made, so a file may
/// begin with bytes written before (a tag). The first failure's `errno` is kept.
class DescriptorIo {
public:
    explicit DescriptorIo(int fd);

    DescriptorIo(const DescriptorIo&) = delete;
    DescriptorIo& operator=(const DescriptorIo&) = delete;

    /// Opens the descriptor for writing `info`'s sound; null on failure, as sf_open does.
    SNDFILE* open(SF_INFO& info);
    /// The `errno` of the first write or seek that failed, 0 when none did.
    int error() const noexcept { return error_; }
    /// Where the sound begins in the file.
    sf_count_t base() const noexcept { return base_; }

private:
    static sf_count_t length(void* self);
    static sf_count_t seek(sf_count_t offset, int whence, void* self);
    static sf_count_t read(void* ptr, sf_count_t count, void* self);
    static sf_count_t write(const void* ptr, sf_count_t count, void* self);
    static sf_count_t tell(void* self);

    int fd_;
    sf_count_t base_;
    int error_ = 0;
};

} // namespace ondulo

/*
 * Collects output in a fixed buffer and writes it to the descriptor when it fills, on a flush and
 * on destruction. After the first failure nothing more is written and each flush reports failure.
 * The descriptor is not closed here, so it stays the caller's.
 */
#include "render/descriptor_streambuf.h"

#include <cerrno>
#include <unistd.h>

namespace ondulo {

DescriptorStreambuf::DescriptorStreambuf(int fd) : fd_(fd) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorStreambuf::~DescriptorStreambuf() {
    drain();
}

DescriptorStreambuf::int_type DescriptorStreambuf::overflow(int_type c) {
    if (!drain())
        return traits_type::eof();
    // The character that found the buffer full goes into the emptied one; an eof argument asks for
    // the flush alone.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorStreambuf::sync() {
    return drain() ? 0 : -1;
}

// Writes out what is buffered; what cannot be written is dropped, its failure kept.
bool DescriptorStreambuf::drain() {
    const char* at = pbase();
    while (at < pptr() && error_ == 0) {
        const ssize_t done = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            error_ = done < 0 ? errno : ENOSPC;
        else
            at += done;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return error_ == 0;
}

} // namespace ondulo

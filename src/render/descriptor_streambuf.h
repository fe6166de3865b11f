#pragma once

#include <array>
#include <streambuf>

namespace ondulo {

/// A buffered stream buffer over a file descriptor that keeps the `errno` of its first failed
/// write, so that a program can say why its output was lost (a full disk, a closed pipe), as
/// the coreutils do.
class DescriptorStreambuf : public std::streambuf {
public:
    explicit DescriptorStreambuf(int fd);
    ~DescriptorStreambuf() override;

    DescriptorStreambuf(const DescriptorStreambuf&) = delete;
    DescriptorStreambuf& operator=(const DescriptorStreambuf&) = delete;

    /// The `errno` of the first write that failed, 0 while none has.
    int error() const noexcept { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();

    int fd_;
    int error_ = 0;
    std::array<char, 8192> buffer_{};
};

} // namespace ondulo

/*
 * Rewrites, in an AIFF file already on disk, the frame count and the sound chunk's size when the
 * sample data has an odd number of bytes. It walks the chunks from `base` and patches the fields
 * in place, leaving the descriptor's file position where it was. An even length returns at once
 * with nothing touched.
 */
#include "render/aiff_frame_count.h"

#include "fileio/file_error.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ondulo {

namespace {

constexpr const char* kName = "the AIFF file";

// Each byte is widened before its shift, so a high bit never lands in a signed int's sign.
std::uint32_t bigEndian(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

void putBigEndian(int fd, std::int64_t at, std::uint32_t value) {
    const std::array<std::uint8_t, 4> bytes{
        static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    // A short write is a failure too, and may leave `errno` at zero; EIO then stands for it.
    if (::pwrite(fd, bytes.data(), bytes.size(), at) != static_cast<ssize_t>(bytes.size()))
        throw FileError::fromErrno(errno != 0 ? errno : EIO, kName);
}

} // namespace

void mend_aiff_frame_count(int fd, std::int64_t base, std::int64_t frames, std::int64_t dataBytes) {
    if (dataBytes % 2 == 0)
        return;
    constexpr std::int64_t kFormHeader = 12; // "FORM", its size, "AIFF"
    std::int64_t at = base + kFormHeader;
    for (;;) {
        std::array<std::uint8_t, 8> header{};
        if (::pread(fd, header.data(), header.size(), at) != static_cast<ssize_t>(header.size()))
            return; // past the last chunk
        // Taken before any patching, so the step to the next chunk follows the size as it was
        // stored.
        const std::uint32_t size = bigEndian(header.data() + 4);
        if (std::memcmp(header.data(), "COMM", 4) == 0)
            putBigEndian(fd, at + 8 + 2, static_cast<std::uint32_t>(frames)); // after channels
        else if (std::memcmp(header.data(), "SSND", 4) == 0)
            putBigEndian(fd, at + 4, static_cast<std::uint32_t>(8 + dataBytes)); // offset, block
        // Chunks start at even offsets: sizes 109 and 110 both advance by 118, so the walk lands
        // on the same next chunk whether or not the pad byte was counted.
        at += 8 + size + (size & 1);
    }
}

} // namespace ondulo

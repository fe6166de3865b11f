/*
 * Converts settings to and from their fixed 512-byte form and moves that form to and from disk.
 * The layout lives in forEachField alone: encoding and decoding walk the same sequence, so they
 * cannot disagree about an offset. Saving encodes everything before the file is touched, while
 * loading also accepts what a short file holds before it reports the shortage.
 */
#include "settings/settings_file.h"

#include "fileio/input_file.h"

#include "fileio/file_error.h"
#include "fileio/little_endian.h"
#include "fileio/safe_file_writer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondulo {

namespace {

// 512 / 4 = 128 integers, which is what forEachField visits: 8 leading values and 3 blocks of 10
// rows with 4 fields. Adding a visit there without changing the size would make encode_settings
// write past its array.
constexpr std::size_t kIntegers = kSettingsFileSize / 4;

// Every field in file order: the rate four times and the harmonic block three times.
template <typename Settings, typename Visit> void forEachField(Settings& s, Visit&& visit) {
    visit(s.SampleRate);
    visit(s.HarmonicCount);
    visit(s.Duration);
    visit(s.Channels);
    visit(s.BitsPerSample);
    // The rate thus sits at integers 0, 5, 6 and 7. On reading, the last one present wins: from a
    // file of six integers the rate comes from number 5.
    visit(s.SampleRate);
    visit(s.SampleRate);
    visit(s.SampleRate);
    for (int copy = 0; copy < 3; ++copy) {
        for (auto& row : s.Harmonics) {
            visit(row.Frequency);
            visit(row.Amplitude);
            visit(row.Phase);
            visit(row.Enabled);
        }
    }
}

// The first `whole` integers of `bytes` into their fields, each keeping its last occurrence.
void decodeFields(SampleSettings& settings, const std::uint8_t* bytes, std::size_t whole) {
    std::size_t index = 0;
    forEachField(settings, [&](std::int32_t& field) {
        // Fields beyond the data keep their current value, but the walk goes on to the end. With
        // 50 integers, the first block of rows is complete and the next two integers set row 1's
        // frequency and amplitude again.
        if (index < whole) {
            field = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(load_little_endian(bytes + 4 * index, 4)));
        }
        ++index;
    });
}

} // namespace

SampleSettings decode_settings(const std::array<std::uint8_t, kSettingsFileSize>& bytes) {
    SampleSettings settings;
    decodeFields(settings, bytes.data(), kIntegers);
    return settings;
}

std::array<std::uint8_t, kSettingsFileSize> encode_settings(const SampleSettings& settings) {
    std::array<std::uint8_t, kSettingsFileSize> bytes{};
    std::size_t at = 0;
    forEachField(settings, [&](std::int32_t value) {
        store_little_endian(bytes.data() + at, static_cast<std::uint32_t>(value), 4);
        at += 4;
    });
    return bytes;
}

void SaveSampleSettings(const SampleSettings& settings, const std::string& path) {
    const auto bytes = encode_settings(settings);
    write_file_safely(path, bytes.data(), bytes.size());
}

void LoadSampleSettings(SampleSettings& settings, const std::string& path) {
    const int fd = open_input_file(path);
    if (fd < 0)
        throw FileError::fromErrno(errno, path);
    std::array<std::uint8_t, kSettingsFileSize> bytes{};
    std::size_t got = 0;
    // A single read may return fewer bytes than asked for, so it repeats until the buffer is full
    // or the file ends. A signal that interrupts it is no failure.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kept before close, which may overwrite errno.
            const int err = errno;
            ::close(fd);
            throw FileError::fromErrno(err, path);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);

    // One to three odd bytes at the end are dropped: 10 bytes give 2 integers, the rate and the
    // harmonic count.
    const std::size_t whole = got / 4;
    // Decoded before the size is judged, so the caller's settings already hold the fields that
    // were read when the exception leaves.
    decodeFields(settings, bytes.data(), whole);
    if (whole < kIntegers)
        throw FileError(FileError::kReadBeyondEnd);
}

} // namespace ondulo

/*
 * Builds the sources a plugin's sound is made from and passes settings between threads. A source
 * starts with the Λ envelope, or is copied from another with a picture's envelopes put in; it
 * carries one envelope for 8 bits and one for 16, so changing the depth needs no new extraction.
 * The snapshot guards its atomic fields with a version counter, odd while a store runs and even
 * between stores.
 */
#include "plugin/sound_source.h"

#include "bitmap/bitmap_reader.h"
#include "fileio/input_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace ondulo {

EnvelopeNodes first_start_nodes(int bits) {
    EnvelopeNodes nodes;
    // Adding half the divisor rounds to the nearest level: column 110 gives (22000 + 220) / 440 =
    // 50, and the rise reaches 100 at column 220.
    for (int x = 0; x < kPictureColumns; ++x) {
        // The level of the line's pixel in each column, as the window's canvas draws it.
        const int level = x <= 220 ? (x * 200 + 220) / 440 : 100 - ((x - 220) * 200 + 221) / 442;
        nodes.set(x, level_node(level, bits));
    }
    return nodes;
}

std::unique_ptr<SoundSource> SoundSource::firstStart() {
    auto source = std::make_unique<SoundSource>();
    source->nodes8 = first_start_nodes(8);
    source->nodes16 = first_start_nodes(16);
    return source;
}

std::unique_ptr<SoundSource> SoundSource::withPicture(std::span<const std::uint8_t> bytes,
                                                      std::string& error) const {
    try {
        const BlackMask black = read_black_mask(bytes);
        // The copy keeps this source's settings and leaves this source as it was; coming after the
        // decoding, it is not made for a rejected picture.
        auto source = std::make_unique<SoundSource>(*this);
        source->picture.assign(bytes.begin(), bytes.end());
        source->nodes8 = extract_envelope(black, 8);
        source->nodes16 = extract_envelope(black, 16);
        return source;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

std::optional<std::vector<std::uint8_t>> SoundSource::readFile(const std::string& path,
                                                               std::string& error) {
    // As the window opens files: no device, pipe or folder, nothing that could block.
    const int fd = open_input_file(path);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The message is taken before close, which may overwrite errno.
            error = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
        // No picture or settings file comes near this; a larger file is refused.
        if (bytes.size() > (std::size_t{256} << 20)) {
            error = "too large";
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
}

void SettingsSnapshot::store(const SampleSettings& s) {
    version_.fetch_add(1, std::memory_order_acq_rel); // odd: a write under way
    // Slots are filled in the order load reads them, five settings and then four per row, so the
    // second row's Frequency is slot 5 + 4 = 9. A new field must go into both functions and into
    // kFields.
    std::size_t i = 0;
    for (const std::int32_t v :
         {s.SampleRate, s.HarmonicCount, s.Duration, s.Channels, s.BitsPerSample})
        fields_[i++].store(v, std::memory_order_relaxed);
    for (const Harmonic& h : s.Harmonics)
        for (const std::int32_t v : {h.Frequency, h.Amplitude, h.Phase, h.Enabled})
            fields_[i++].store(v, std::memory_order_relaxed);
    version_.fetch_add(1, std::memory_order_release);
}

// Before the first store the slots hold zeros, and those come back, not the first-start settings.
SampleSettings SettingsSnapshot::load() const {
    for (;;) {
        const std::uint32_t before = version_.load(std::memory_order_acquire);
        if (before % 2 != 0)
            continue;
        SampleSettings s;
        std::size_t i = 0;
        for (std::int32_t* v :
             {&s.SampleRate, &s.HarmonicCount, &s.Duration, &s.Channels, &s.BitsPerSample})
            *v = fields_[i++].load(std::memory_order_relaxed);
        for (Harmonic& h : s.Harmonics)
            for (std::int32_t* v : {&h.Frequency, &h.Amplitude, &h.Phase, &h.Enabled})
                *v = fields_[i++].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        // A changed version means a store began meanwhile, so the copy is dropped and read again.
        if (version_.load(std::memory_order_relaxed) == before)
            return s;
    }
}

} // namespace ondulo

/*
 * Builds the header by appending fields in file order; a cursor moves past each one, so the order
 * of the calls is the layout. The parts take 12 + 26 + 12 + 8 = 58 bytes and must fill the array
 * exactly.
 */
#include "synth/wav_header.h"

#include "fileio/little_endian.h"

#include <cstring>

namespace ondulo {

namespace {

class HeaderBuilder {
public:
    // Copies four characters without the terminating zero.
    void text(const char* fourCC) {
        std::memcpy(bytes_.data() + at_, fourCC, 4);
        at_ += 4;
    }
    void u16(std::uint64_t v) { put(v, 2); }
    void u32(std::uint64_t v) { put(v, 4); }
    const std::array<std::uint8_t, kWavHeaderSize>& bytes() const { return bytes_; }

private:
    void put(std::uint64_t v, int size) {
        store_little_endian(bytes_.data() + at_, v, size);
        at_ += static_cast<std::size_t>(size);
    }
    std::array<std::uint8_t, kWavHeaderSize> bytes_{};
    std::size_t at_ = 0;
};

} // namespace

std::array<std::uint8_t, kWavHeaderSize> wav_header(const SoundPlan& plan,
                                                    std::uint64_t trailerSize) {
    HeaderBuilder h;
    h.text("RIFF");
    // The pad counts towards the RIFF size but not the data chunk's own size: 441 data bytes and a
    // 68-byte trailer give 441 + 50 + 1 + 68 = 560.
    const std::uint64_t trailer = trailerSize > 0 ? riff_pad(plan.dataSize) + trailerSize : 0;
    h.u32(plan.dataSize + kRiffSizeBeyondData + trailer);
    h.text("WAVE");
    h.text("fmt ");
    // The format chunk has 16 bytes of fields plus a 2-byte extension size, written as 0 below.
    h.u32(18);
    // Format 1 is uncompressed PCM.
    h.u16(1);
    h.u16(static_cast<std::uint64_t>(plan.channels));
    h.u32(static_cast<std::uint64_t>(plan.sampleRate));
    h.u32(static_cast<std::uint64_t>(plan.sampleRate) *
          static_cast<std::uint64_t>(plan.blockAlign()));
    h.u16(static_cast<std::uint64_t>(plan.blockAlign()));
    h.u16(static_cast<std::uint64_t>(plan.bitsPerSample));
    h.u16(0);
    h.text("fact");
    h.u32(4);
    h.u32(static_cast<std::uint64_t>(plan.frames));
    h.text("data");
    h.u32(plan.dataSize);
    return h.bytes();
}

} // namespace ondulo

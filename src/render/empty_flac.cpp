#include "render/empty_flac.h"

#include <cstdint>

namespace ondulo {

std::string empty_flac_stream(int rate, int channels, int bits) {
    constexpr int kStreamInfoLength = 34;
    constexpr std::uint32_t kBlockSize = 4096; // the block size of libFLAC's encoder
    std::string out = "fLaC";
    const auto put = [&out](std::uint64_t value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    put(0x80, 1); // the last metadata block, of type STREAMINFO
    put(kStreamInfoLength, 3);
    put(kBlockSize, 2); // smallest block
    put(kBlockSize, 2); // largest block
    put(0, 3);          // smallest frame: not known
    put(0, 3);          // largest frame: not known
    // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of total samples (none).
    const std::uint64_t packed = std::uint64_t(rate) << 44 | std::uint64_t(channels - 1) << 41 |
                                 std::uint64_t(bits - 1) << 36;
    put(packed, 8);
    out.append(16, '\0'); // MD5 of the samples: zero, "not computed"
    return out;
}

} // namespace ondulo

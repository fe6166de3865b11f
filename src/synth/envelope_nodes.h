#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ondulo {

/// Size of the envelope picture: one node per column, levels counted from the bottom row.
constexpr int kPictureColumns = 441;
constexpr int kPictureRows = 100;

/// Which pixels of the picture's 441 x 100 area are exactly black, row by row from the top
/// (index y * kPictureColumns + x). Pixels outside a smaller bitmap are not black.
using BlackMask = std::vector<std::uint8_t>;

/// The envelope amplitudes read off the picture: index -1 is the leading node, always 0;
/// index k (0..440) is the amplitude of column k.
class EnvelopeNodes {
public:
    std::int16_t operator[](int k) const { return values_[static_cast<std::size_t>(k + 1)]; }
    void set(int k, std::int16_t value) { values_[static_cast<std::size_t>(k + 1)] = value; }

    bool operator==(const EnvelopeNodes&) const = default;

private:
    std::array<std::int16_t, kPictureColumns + 1> values_{};
};

/// The envelope at frame `j` (0-based) of a node of `perNode` frames that runs from the
/// previous node's value towards the current one, rounded half to even.
inline std::int64_t interpolate_envelope(std::int64_t previous, std::int64_t current,
                                         std::int64_t j, std::int64_t perNode) {
    const double fraction = static_cast<double>(j) / static_cast<double>(perNode);
    return static_cast<std::int64_t>(std::nearbyint(
        static_cast<double>(previous) + static_cast<double>(current - previous) * fraction));
}

/// The level of column `column` (0..440) in per cent of the picture's height, from its lowest
/// black pixel at row y: 100 - y; 0 for a column without black.
int column_level(const BlackMask& black, int column);

/// The highest level of any column, in per cent.
int highest_level(const BlackMask& black);

/// The node of a column at `level` per cent: L * 127 / 100 for 8-bit sound, L * 32767 / 100
/// for 16-bit sound, 0 for any other bit depth.
std::int16_t level_node(int level, std::int32_t bitsPerSample);

/// Reads one node per column from the column's lowest black pixel: level L = 100 - y gives
/// L * 127 / 100 for 8-bit sound and L * 32767 / 100 for 16-bit sound; a column without
/// black gives 0, and so does every column for any other bit depth.
EnvelopeNodes extract_envelope(const BlackMask& black, std::int32_t bitsPerSample);

} // namespace ondulo

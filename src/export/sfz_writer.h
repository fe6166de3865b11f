#pragma once

#include "export/instrument_sound.h"

#include <string>
#include <utility>
#include <vector>

namespace ondulo {

/// One sound of an SFZ instrument: its sample file (relative to the SFZ file, with forward
/// slashes), the keys that play it, and the key at which it sounds its own frequencies.
struct SfzRegion {
    const InstrumentSound* sound = nullptr;
    std::string sampleFile;
    int lowKey = 0;
    int highKey = 127;
    int keyCenter = InstrumentSound::kDefaultRootKey;
};

/// The text of an SFZ instrument of `regions`: velocity to level, the whole sound looped
/// (`loop_end` is the last frame: SFZ counts it inclusively) or played once, faded on release.
std::string sfz_text(const std::vector<SfzRegion>& regions);

/// `count` sounds across the keyboard: the 128 keys split into that many ranges of (nearly)
/// equal width, lowest first, each sound sounding its own frequencies at its range's middle
/// key. At most 128 sounds.
std::vector<std::pair<int, int>> key_ranges(int count);

/// The key that plays a range's sound at its own frequencies.
constexpr int middle_key(const std::pair<int, int>& range) {
    return (range.first + range.second) / 2;
}

/// Writes `sound`'s samples as a 16-bit WAV file at `path` (its loop and root key in a `smpl`
/// chunk when it loops), replacing a file only when complete. Throws what writing throws.
void write_instrument_wav(const std::string& path, const InstrumentSound& sound);

} // namespace ondulo

#pragma once

#include "export/sample_buffer.h"
#include "synth/instrument/instrument_engine.h"

#include <string>

namespace ondulo {

/// A sound as a sampler plays it: its samples, the key at which it sounds its own frequencies,
/// and whether a held key loops it (the whole sound, for as long as the key is held) or plays it
/// once. A released key fades it out over `kReleaseSeconds`, as the live preview's voices fade.
struct InstrumentSound {
    static constexpr double kReleaseSeconds = InstrumentEngine::kFadeMs / 1000.0;
    static constexpr int kDefaultRootKey = 60;

    std::string name; ///< the picture's name, without folder and extension
    SampleBuffer sound;
    int rootKey = kDefaultRootKey;
    bool loop = false;
};

} // namespace ondulo

#pragma once

#include "settings/sample_settings.h"
#include "synth/envelope_nodes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ondulo {

/// What a plugin's sound is made of beyond its controls: the settings, and the picture's
/// bytes with the envelope read off them (none: the window's first envelope, the Λ). Made off
/// the audio thread and not changed after.
struct SoundSource {
    SampleSettings settings = first_start_settings();
    std::vector<std::uint8_t> picture;
    EnvelopeNodes nodes8;
    EnvelopeNodes nodes16;

    const EnvelopeNodes& nodes(int bits) const { return bits == 8 ? nodes8 : nodes16; }
    /// The source of a first start.
    static std::unique_ptr<SoundSource> firstStart();
    /// This source with the picture `bytes`; nothing, with the reason in `error`, when they
    /// are no picture the window would open.
    std::unique_ptr<SoundSource> withPicture(std::span<const std::uint8_t> bytes,
                                             std::string& error) const;
    /// The bytes of a file (a picture's, a settings file's); nothing, with the reason, when it
    /// cannot be read.
    static std::optional<std::vector<std::uint8_t>> readFile(const std::string& path,
                                                             std::string& error);
};

/// The window's first envelope: a Λ from the bottom left corner to the top at column 220 and
/// down to the bottom right.
EnvelopeNodes first_start_nodes(int bits);

/// Settings written by one thread (the audio thread, which never waits) and read whole by
/// another (a host saving its song): the reader tries again while a write was under way.
class SettingsSnapshot {
public:
    void store(const SampleSettings& settings);
    SampleSettings load() const;

private:
    static constexpr std::size_t kFields = 5 + 4 * SampleSettings::kRows;
    std::atomic<std::uint32_t> version_{0};
    std::array<std::atomic<std::int32_t>, kFields> fields_{};
};

} // namespace ondulo

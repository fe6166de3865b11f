#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// A headless LV2 host for the tests and the benchmark: loads the bundles found on a path
/// (the build tree's), instantiates a plugin at a rate, sets its controls, sends MIDI messages
/// at chosen frames of blocks of a chosen length, runs the plugin's worker between blocks, and
/// saves and restores its state. Mono MIDI in, two audio outputs.
class Lv2Host {
public:
    struct Message {
        std::uint32_t frame; ///< from the start of what `render` renders
        std::vector<std::uint8_t> bytes;
    };

    /// The plugin `uri`, found on `lv2Path`, instantiated at `rate`.
    Lv2Host(const std::string& lv2Path, const std::string& uri, double rate);
    ~Lv2Host();
    Lv2Host(const Lv2Host&) = delete;
    Lv2Host& operator=(const Lv2Host&) = delete;

    bool ok() const { return instance_ != nullptr; }
    /// A control port's value, by its symbol; applied at the next block.
    void set(const std::string& symbol, float value);
    float get(const std::string& symbol) const;
    /// Renders `frames` frames in blocks of `block` frames, each message at its frame; the
    /// left output, then the right, each `frames` long.
    std::vector<float> render(std::uint32_t frames, std::uint32_t block,
                              const std::vector<Message>& messages = {});
    std::vector<float> right() const { return right_; }

    /// A preset of the plugin's, by its URI, as a host's preset menu loads it (its controls and
    /// its state). False when there is no such preset.
    bool loadPreset(const std::string& uri);
    /// Sets the plugin's path property `property` (patch:writable) to `path`, as a host's file
    /// chooser does: a patch:Set message at the start of the next block.
    void setPath(const std::string& property, const std::string& path);

    /// The plugin's state and its controls, as a host saves them with a song.
    std::string saveState();
    /// Restores a state `saveState` gave (of another instance too).
    bool restoreState(const std::string& state);

private:
    static void setPortValue(const char* symbol, void* data, const void* value, std::uint32_t size,
                             std::uint32_t type);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    void* instance_ = nullptr;
    std::vector<float> right_;
};

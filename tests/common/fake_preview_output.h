#pragma once

#include "preview/preview_output.h"

#include <vector>

/// A preview output without a device: it remembers the streams asked for, and the test pulls
/// frames from the player as a sound server would. `available` false plays no sound server.
class FakePreviewOutput : public ondulo::PreviewOutput {
public:
    bool start(const ondulo::PreviewFormat& format, ondulo::PreviewPlayer& player,
               std::string& error) override {
        waiting_ = available && stalled;
        if (!available) {
            error = "Connection refused";
            return false;
        }
        if (stalled) {
            error = "waiting";
            return false;
        }
        formats.push_back(format);
        player_ = &player;
        return true;
    }
    // What the server buffers is what the test pulled: nothing waits to be replaced.
    void replaceBuffered() override { ++replacements; }
    void stop() override { player_ = nullptr; }
    bool running() const override { return player_ != nullptr; }
    double latencyMs() const override { return 0; }
    bool waiting() const override { return waiting_; }
    std::int64_t underruns() const override { return 0; }

    /// What the server asks for next: `frames` frames of the running stream.
    std::vector<std::uint8_t> pull(std::size_t frames) {
        std::vector<std::uint8_t> out(frames *
                                      static_cast<std::size_t>(formats.back().blockAlign()));
        player_->fill(out.data(), frames, formats.back());
        return out;
    }

    bool available = true;
    bool stalled = false; ///< a server that has not answered yet
    int replacements = 0;
    std::vector<ondulo::PreviewFormat> formats;

private:
    ondulo::PreviewPlayer* player_ = nullptr;
    bool waiting_ = false; ///< as the last start left it
};

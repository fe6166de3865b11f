#pragma once

#include "audio/audio_device.h"

#include <atomic>
#include <vector>

/// A sound output without a server: it remembers the streams asked for, and the test pulls
/// frames from the source as a server would (a device that does not rewind: what the window
/// posts is taken up at the next pull). `available` false plays no sound server, `stalled` one
/// that has not answered yet.
class FakeAudioDevice : public ondulo::AudioDevice {
public:
    bool open(const ondulo::AudioFormat& format, ondulo::AudioSource& source,
              std::string& error) override {
        close();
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
        source.begin(format, false);
        source_ = &source;
        return true;
    }
    void wake() override { ++wakes; } // from any thread, as a MIDI input's
    void close() override { source_ = nullptr; }
    bool running() const override { return source_ != nullptr; }
    double latencyMs() const override { return 0; }
    bool waiting() const override { return waiting_; }
    std::int64_t underruns() const override { return 0; }

    /// What the server asks for next: `frames` frames of the running stream.
    std::vector<std::uint8_t> pull(std::size_t frames) {
        std::vector<std::uint8_t> out(frames *
                                      static_cast<std::size_t>(formats.back().blockAlign()));
        source_.load()->render(out.data(), frames);
        return out;
    }

    bool available = true;
    bool stalled = false; ///< a server that has not answered yet
    std::atomic<int> wakes{0};
    std::vector<ondulo::AudioFormat> formats;

private:
    std::atomic<ondulo::AudioSource*> source_{nullptr};
    bool waiting_ = false; ///< as the last open left it
};

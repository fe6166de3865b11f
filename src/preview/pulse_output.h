#pragma once

#include "preview/preview_output.h"

#include <atomic>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace ondulo {

/// The preview's output through the PulseAudio client library's asynchronous API (which
/// PipeWire's PulseAudio server speaks too): a threaded main loop, a write callback on its
/// thread that asks the player for exactly what the server requests, buffer attributes set for
/// about 20 ms of latency in requests of about 5 ms, the latency adjusted by the server, and
/// its underflows counted.
class PulseOutput : public PreviewOutput {
public:
    PulseOutput() = default;
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    bool start(const PreviewFormat& format, PreviewPlayer& player, std::string& error) override;
    void stop() override;
    bool running() const override;
    double latencyMs() const override;
    std::int64_t underruns() const override { return underruns_.load(); }

    /// The buffer the server is asked to keep, and the size of its requests, in milliseconds.
    static constexpr int kTargetMs = 20;
    static constexpr int kRequestMs = 5;

private:
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onUnderflow(pa_stream* stream, void* self);
    static void onStateChange(pa_stream* stream, void* self);
    static void onContextState(pa_context* context, void* self);
    bool connect(std::string& error);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    PreviewPlayer* player_ = nullptr;
    PreviewFormat format_;
    std::atomic<std::int64_t> underruns_{0};
};

} // namespace ondulo

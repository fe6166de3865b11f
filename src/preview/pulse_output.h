#pragma once

#include "preview/audio_thread_priority.h"
#include "preview/preview_output.h"

#include <atomic>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace ondulo {

/// The preview's output through the PulseAudio client library's asynchronous API (which
/// PipeWire's PulseAudio server speaks too): a threaded main loop, a write callback on its
/// thread that asks the player for exactly what the server requests, buffer attributes set for
/// a long buffer in requests of about 5 ms, the latency adjusted by the server, and its
/// underflows counted. A change is heard without waiting for the buffer: `replaceBuffered`
/// writes what is not yet played again.
class PulseOutput : public PreviewOutput {
public:
    PulseOutput() = default;
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    bool start(const PreviewFormat& format, PreviewPlayer& player, std::string& error) override;
    void replaceBuffered() override;
    void stop() override;
    bool running() const override;
    double latencyMs() const override;
    std::int64_t underruns() const override { return underruns_.load(); }
    bool waiting() const override { return waiting_; }
    /// How the loop's thread, which runs the write callback, is scheduled.
    AudioThreadPriority priority() const;

    /// The buffer the server is asked to keep, and the size of its requests, in milliseconds:
    /// enough to ride out a busy computer's stalls, since a change does not wait for it to
    /// play out (`replaceBuffered`).
    static constexpr int kTargetMs = 100;
    static constexpr int kRequestMs = 5;
    /// How far after the frame being played a replacement begins, in milliseconds: the time
    /// its data takes to reach the server.
    static constexpr int kReplaceAfterMs = 4;
    /// The longest the window's thread waits for the server in `start`, in milliseconds (the
    /// window may wait 100 at most); a server that has not answered by then is waited for on
    /// the loop, and asked again.
    static constexpr int kWaitMs = 90;
    static constexpr const char* kWaitingText = "ждём звуковой сервер…";

private:
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    void write(std::size_t bytes, std::int64_t offset, int seek);
    static void onUnderflow(pa_stream* stream, void* self);
    static void onStateChange(pa_stream* stream, void* self);
    static void onContextState(pa_context* context, void* self);
    bool connect(std::string& error);
    template <typename State> int waitFor(State state);
    void dropStream();

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    PreviewPlayer* player_ = nullptr;
    PreviewFormat format_;
    std::int64_t written_ = 0; ///< frames written into the stream (its write index), under the lock
    std::atomic<std::int64_t> underruns_{0};
    AudioThreadPriority priority_ = AudioThreadPriority::Ordinary; ///< under the lock
    bool priorityAsked_ = false;
    bool waiting_ = false; ///< the server was reached for and has not answered yet
};

} // namespace ondulo

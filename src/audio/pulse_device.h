#pragma once

#include "audio/audio_device.h"
#include "audio/audio_thread_priority.h"
#include "audio/recent_maximum.h"

#include "audio/rewind_pacing.h"
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <pulse/mainloop-api.h>
#include <thread>

struct pa_context;
struct pa_io_event;
struct pa_stream;
struct pa_threaded_mainloop;

namespace ondulo {

/// The sound output through the PulseAudio client library's asynchronous API (which
/// PipeWire's PulseAudio server speaks too): a threaded main loop whose thread is the audio
/// thread, a write callback that asks the source for exactly what the server requests, a long
/// buffer in requests of about 5 ms, the latency adjusted by the server, and its underflows
/// counted. A rewind is done on the audio thread: woken through an event descriptor, it asks
/// the source to go back to shortly after the frame being played and writes from there again
/// at absolute stream positions, which the server puts in place of what it buffered.
///
/// The loop's thread is given an audio thread's priority once, after the first stream opens,
/// from a thread of its own: the window never waits for the desktop's service to answer.
class PulseDevice : public AudioDevice {
public:
    /// How the loop's thread (by its kernel id) is given an audio thread's priority.
    using RaisePriority = std::function<AudioThreadPriority(std::int64_t thread)>;

    explicit PulseDevice(RaisePriority raise = raise_audio_thread_priority);
    ~PulseDevice() override;
    PulseDevice(const PulseDevice&) = delete;
    PulseDevice& operator=(const PulseDevice&) = delete;

    bool open(const AudioFormat& format, AudioSource& source, std::string& error) override;
    void wake() override;
    void close() override;
    /// False once the loop's thread has stopped calling the source (the stream's end), so that
    /// the window's thread may take over what the source's audio side kept.
    bool running() const override { return running_.load(std::memory_order_acquire); }
    double latencyMs() const override {
        return static_cast<double>(latencyUs_.load(std::memory_order_relaxed)) / 1000;
    }
    std::int64_t underruns() const override { return underruns_.load(); }
    bool waiting() const override { return waiting_; }
    /// How the loop's thread, which runs the write callback, is scheduled (Ordinary until the
    /// request made after the first stream opened has been answered).
    AudioThreadPriority priority() const { return priority_.load(); }
    /// The loop's thread's kernel id, once connected; 0 before.
    std::int64_t loopThread() const { return loopThread_.load(); }

    /// The buffer the server is asked to keep, and the size of its requests, in milliseconds:
    /// enough to ride out a busy computer's stalls, since a change does not wait for it to
    /// play out.
    static constexpr int kTargetMs = 100;
    static constexpr int kRequestMs = 5;
    /// A rewind renders again all that is buffered: at most one in each request's time, and
    /// no more than `RewindPacing` allows; what comes meanwhile is taken up by the next.
    /// How far after the frame being played a rewind begins, in milliseconds: the time its
    /// data takes to reach the server. While the server answers slowly (its protocol thread
    /// held up, as when the disk is being flushed), twice its recent longest answer time is
    /// added, up to kRewindSlackMs: data that arrives after the frame it starts at joins the
    /// old sound past its fade.
    static constexpr int kRewindAfterMs = 6;
    static constexpr int kRewindSlackMs = 30;
    /// How long an answer time counts, in milliseconds (one to two times this).
    static constexpr int kSlownessMs = 2000;
    /// The longest the window's thread waits for the server in `open`, in milliseconds; a
    /// server that has not answered by then is waited for on the loop, and asked again.
    static constexpr int kWaitMs = 90;
    static constexpr const char* kWaitingText =
        QT_TRANSLATE_NOOP("ondulo::PulseDevice", "ждём звуковой сервер…");

private:
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);
    static void onUnderflow(pa_stream* stream, void* self);
    static void onStateChange(pa_stream* stream, void* self);
    static void onContextState(pa_context* context, void* self);
    void serve(std::size_t bytes);
    void write(std::size_t bytes, std::int64_t offset, int seek);
    void askPriority();
    bool connect(std::string& error);
    template <typename State> int waitFor(State state);
    void dropStream();

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_io_event* wakeEvent_ = nullptr;
    int wakeFd_ = -1;
    AudioSource* source_ = nullptr;
    AudioFormat format_;
    std::int64_t written_ = 0; ///< frames written into the stream (its write index), under the lock
    RewindPacing pacing_{44100, 0}; ///< on the loop's thread, made anew for each stream
    std::atomic<std::int64_t> underruns_{0};
    std::atomic<std::int64_t> latencyUs_{0};
    std::atomic<bool> running_{false};
    std::atomic<AudioThreadPriority> priority_{AudioThreadPriority::Ordinary};
    std::atomic<std::int64_t> loopThread_{0};
    RaisePriority raise_;
    std::thread asking_;   ///< asks for the loop thread's priority; joined at the end
    bool waiting_ = false; ///< the server was reached for and has not answered yet
    /// A stream asked for whose server did not answer in time, not taken up by the window yet:
    /// under the loop's lock.
    bool pending_ = false;
    RecentMaximum transportUs_{std::int64_t{kSlownessMs} * 1000}; ///< on the loop's thread
};

} // namespace ondulo

#include "audio/pulse_device.h"

#include "audio/audio_thread_priority.h"

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace ondulo {

namespace {

// Runs while the loop's lock is held, and gives it back however the block ends.
class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// A text of the window's, in its language.
std::string text(const char* source) {
    return QCoreApplication::translate("ondulo::PulseDevice", source).toStdString();
}

// The server's usual failures in the window's words; the library's text only as a detail of
// the rare ones.
std::string reason(pa_context* context) {
    const int error = pa_context_errno(context);
    switch (error) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
    case PA_ERR_NOENTITY:
        return text(QT_TRANSLATE_NOOP("ondulo::PulseDevice", "звуковой сервер не запущен"));
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
        return text(QT_TRANSLATE_NOOP("ondulo::PulseDevice", "звуковой сервер не даёт доступа"));
    case PA_ERR_TIMEOUT:
        return text(QT_TRANSLATE_NOOP("ondulo::PulseDevice", "звуковой сервер не ответил вовремя"));
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_KILLED:
        return text(
            QT_TRANSLATE_NOOP("ondulo::PulseDevice", "связь со звуковым сервером прервана"));
    default:
        return QCoreApplication::translate("ondulo::PulseDevice", "ошибка звукового сервера (%1)")
            .arg(QString::fromUtf8(pa_strerror(error)))
            .toStdString();
    }
}

} // namespace

PulseDevice::PulseDevice(RaisePriority raise) : raise_(std::move(raise)) {}

PulseDevice::~PulseDevice() {
    if (asking_.joinable())
        asking_.join();
    close();
    if (loop_ != nullptr) {
        pa_threaded_mainloop_stop(loop_);
        if (wakeEvent_ != nullptr)
            pa_threaded_mainloop_get_api(loop_)->io_free(wakeEvent_);
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_free(loop_);
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

// On the loop's thread, which also runs the write callback: once connected, it says which
// thread it is, for the priority asked for it after the first stream opens.
void PulseDevice::onContextState(pa_context* context, void* self) {
    auto* output = static_cast<PulseDevice*>(self);
    if (output->loopThread_.load() == 0 && pa_context_get_state(context) == PA_CONTEXT_READY)
        output->loopThread_.store(current_thread_id());
    pa_threaded_mainloop_signal(output->loop_, 0);
}

void PulseDevice::onStateChange(pa_stream* stream, void* self) {
    auto* device = static_cast<PulseDevice*>(self);
    // A stream the window has not taken up yet plays silence: it is not running for it.
    device->running_.store(pa_stream_get_state(stream) == PA_STREAM_READY && !device->pending_,
                           std::memory_order_release);
    pa_threaded_mainloop_signal(device->loop_, 0);
}

void PulseDevice::onUnderflow(pa_stream*, void* self) {
    ++static_cast<PulseDevice*>(self)->underruns_;
}

// On the loop's thread: exactly what the server asks for, from the source, into the server's
// own buffer. Nothing here waits, allocates or logs.
void PulseDevice::onWrite(pa_stream*, std::size_t bytes, void* self) {
    static_cast<PulseDevice*>(self)->serve(bytes);
}

// On the loop's thread, woken by `wake`: what the source was told is taken up now.
void PulseDevice::onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
    // The count is only emptied: the wake-ups it adds up are all served by one call.
    std::uint64_t count = 0;
    if (::read(fd, &count, sizeof count) < 0)
        count = 0;
    static_cast<PulseDevice*>(self)->serve(0);
}

// Under the loop's lock, on its thread. When the source wants it, it goes back to shortly
// after the frame being played, and the frames from there to the write index are written
// again in place of the old: a change is heard within milliseconds while the buffer stays
// long. Then `bytes` more, as the server asked.
void PulseDevice::serve(std::size_t bytes) {
    if (stream_ == nullptr || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return;
    if (pending_) {
        write(bytes, 0, PA_SEEK_RELATIVE);
        return;
    }
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &latency, &negative) == 0)
        latencyUs_.store(negative != 0 ? 0 : static_cast<std::int64_t>(latency));
    const auto now = static_cast<std::int64_t>(pa_rtclock_now());
    if (const pa_timing_info* timing = pa_stream_get_timing_info(stream_))
        transportUs_.note(static_cast<std::int64_t>(timing->transport_usec), now);
    if (source_->wantsRewind() && pacing_.allows(now)) {
        // Without the server's time the source takes it up after what is buffered.
        pa_usec_t played = 0;
        std::int64_t unplayed = 0;
        StreamClock clock;
        if (pa_stream_get_time(stream_, &played) == 0) {
            const std::int64_t afterUs =
                std::int64_t{kRewindAfterMs} * 1000 +
                std::min(2 * transportUs_.value(now), std::int64_t{kRewindSlackMs} * 1000);
            const std::int64_t rate = format_.sampleRate;
            clock = {now, written_ - static_cast<std::int64_t>(played) * rate / 1'000'000};
            unplayed = clock.unheard - afterUs * rate / 1'000'000;
        }
        const std::int64_t back = source_->rewind(std::max<std::int64_t>(unplayed, 0), clock);
        pacing_.rewound(now, back);
        const std::int64_t frameBytes = format_.blockAlign();
        if (back > 0)
            write(static_cast<std::size_t>(back * frameBytes), (written_ - back) * frameBytes,
                  PA_SEEK_ABSOLUTE);
    }
    write(bytes, 0, PA_SEEK_RELATIVE);
}

// Under the loop's lock: `bytes` from the source (silence while the stream is pending), the
// first at `offset` by `seek`, the rest after them.
void PulseDevice::write(std::size_t bytes, std::int64_t offset, int seek) {
    const auto frameBytes = static_cast<std::size_t>(format_.blockAlign());
    while (bytes >= frameBytes) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || data == nullptr)
            return;
        size -= size % frameBytes;
        // Silence while the window has not taken the stream up.
        if (pending_)
            std::memset(data, format_.bitsPerSample == 8 ? 0x80 : 0, size);
        else
            source_->render(static_cast<std::uint8_t*>(data), size / frameBytes);
        pa_stream_write(stream_, data, size, nullptr, offset, static_cast<pa_seek_mode_t>(seek));
        written_ =
            (seek == PA_SEEK_ABSOLUTE ? offset / static_cast<std::int64_t>(frameBytes) : written_) +
            static_cast<std::int64_t>(size / frameBytes);
        offset = 0;
        seek = PA_SEEK_RELATIVE;
        bytes -= size;
    }
}

// From any thread, without waiting: one write to the event descriptor the loop watches.
void PulseDevice::wake() {
    if (wakeFd_ < 0)
        return;
    // A full count (never reached) already wakes the loop: a failed write loses nothing.
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0)
        return;
}

// Waits on the loop, its lock held, until `state` says ready (1) or failed (-1), for at most
// kWaitMs: a time event on the loop wakes the wait at the end, as a stalled server never
// would. Returns the last state, 0 when time ran out.
template <typename State> int PulseDevice::waitFor(State state) {
    const pa_usec_t deadline = pa_rtclock_now() + pa_usec_t{kWaitMs} * 1000;
    pa_time_event* wake = pa_context_rttime_new(
        context_, deadline,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
            pa_threaded_mainloop_signal(static_cast<PulseDevice*>(self)->loop_, 0);
        },
        this);
    int result;
    while ((result = state()) == 0 && pa_rtclock_now() < deadline)
        pa_threaded_mainloop_wait(loop_);
    if (wake != nullptr)
        pa_threaded_mainloop_get_api(loop_)->time_free(wake);
    return result;
}

bool PulseDevice::connect(std::string& error) {
    if (loop_ == nullptr) {
        loop_ = pa_threaded_mainloop_new();
        wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (loop_ == nullptr || wakeFd_ < 0 || pa_threaded_mainloop_start(loop_) < 0) {
            error = text(QT_TRANSLATE_NOOP("ondulo::PulseDevice", "вывод звука не запускается"));
            return false;
        }
        Locked lock(loop_);
        wakeEvent_ = pa_threaded_mainloop_get_api(loop_)->io_new(
            pa_threaded_mainloop_get_api(loop_), wakeFd_, PA_IO_EVENT_INPUT, onWake, this);
    }
    Locked lock(loop_);
    const auto contextState = [this] {
        const pa_context_state_t state = pa_context_get_state(context_);
        return state == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(state) ? 0 : -1;
    };
    if (context_ != nullptr && contextState() == 1)
        return true;
    // A server that has not answered yet is asked again without waiting: the window's
    // thread waits for it once, briefly, and tries again later.
    if (context_ != nullptr && contextState() == 0 && waiting_) {
        error = text(kWaitingText);
        return false;
    }
    if (context_ == nullptr || contextState() < 0) {
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Ondulo");
        pa_context_set_state_callback(context_, onContextState, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            waiting_ = false;
            error = reason(context_);
            return false;
        }
    }
    const int state = waitFor(contextState);
    waiting_ = state == 0;
    if (state == 1)
        return true;
    error = waiting_ ? text(kWaitingText) : reason(context_);
    return false;
}

bool PulseDevice::open(const AudioFormat& format, AudioSource& source, std::string& error) {
    // The stream asked for before, when the server had not answered in time: taken up once it
    // has, asked about again without waiting until then.
    if (stream_ != nullptr && pending_ && format == format_ && &source == source_) {
        Locked lock(loop_);
        const pa_stream_state_t state = pa_stream_get_state(stream_);
        if (state == PA_STREAM_READY) {
            pending_ = false;
            waiting_ = false;
            running_.store(true, std::memory_order_release);
            askPriority();
            return true;
        }
        if (PA_STREAM_IS_GOOD(state)) {
            waiting_ = true;
            error = text(kWaitingText);
            return false;
        }
    }
    close();
    if (!connect(error))
        return false;
    Locked lock(loop_);
    format_ = format;
    source_ = &source;
    written_ = 0;
    pacing_ = RewindPacing(format.sampleRate, std::int64_t{kRequestMs} * 1000);
    transportUs_.clear();
    source.begin(format, true);

    const pa_sample_spec sampleType{format.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE,
                                    static_cast<std::uint32_t>(format.sampleRate),
                                    static_cast<std::uint8_t>(format.channels)};
    stream_ = pa_stream_new(context_,
                            text(QT_TRANSLATE_NOOP("ondulo::PulseDevice", "Прослушивание")).c_str(),
                            &sampleType, nullptr);
    if (stream_ == nullptr) {
        error = reason(context_);
        return false;
    }
    const auto bytesOf = [&sampleType](int ms) {
        return static_cast<std::uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(ms) * 1000, &sampleType));
    };
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = bytesOf(kTargetMs);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = bytesOf(kRequestMs);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    underruns_ = 0;
    latencyUs_ = 0;
    pa_stream_set_state_callback(stream_, onStateChange, this);
    pa_stream_set_write_callback(stream_, onWrite, this);
    pa_stream_set_underflow_callback(stream_, onUnderflow, this);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) < 0) {
        error = reason(context_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        return false;
    }
    const int state = waitFor([this] {
        const pa_stream_state_t now = pa_stream_get_state(stream_);
        return now == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(now) ? 0 : -1;
    });
    if (state == 1) {
        askPriority();
        return true;
    }
    if (state == 0) {
        // Not answered in time (a server stopped, or slow): the window's thread does not wait
        // on, and the stream stays asked for, silent until a later open finds it ready.
        pending_ = true;
        waiting_ = true;
        error = text(kWaitingText);
        return false;
    }
    error = reason(context_);
    dropStream();
    return false;
}

// Once, on a thread of its own: the desktop's service may answer slowly.
void PulseDevice::askPriority() {
    if (!asking_.joinable() && raise_)
        asking_ =
            std::thread([this, thread = loopThread_.load()] { priority_.store(raise_(thread)); });
}

void PulseDevice::close() {
    if (stream_ == nullptr)
        return;
    Locked lock(loop_);
    dropStream();
}

// Under the loop's lock: the stream ends, and none of its callbacks runs after this.
void PulseDevice::dropStream() {
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    pending_ = false;
    running_.store(false, std::memory_order_release);
    latencyUs_.store(0);
}

} // namespace ondulo

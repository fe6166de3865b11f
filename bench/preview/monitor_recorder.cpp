/*
 * Records a PulseAudio source into a buffer of fixed size and dates each sample by the read that
 * brought it. One thread fills the buffer and the read times, then publishes them by raising the
 * count; other threads may look at what lies below the count while recording goes on. Start comes
 * first, and stop, which the destructor also calls, ends the thread before the stream is freed.
 */
#include "monitor_recorder.h"

#include <algorithm>
#include <pulse/error.h>
#include <pulse/simple.h>

// At 44100 Hz a read is 44 frames, so a second needs 1002 times, and one more for the rounding.
MonitorRecorder::MonitorRecorder(std::string source, int rate, int seconds)
    : source_(std::move(source)), rate_(rate), readFrames_(rate / 1000),
      samples_(static_cast<std::size_t>(rate) * static_cast<std::size_t>(seconds)),
      readTimes_(samples_.size() / static_cast<std::size_t>(readFrames_) + 1) {}

MonitorRecorder::~MonitorRecorder() {
    stop();
}

bool MonitorRecorder::start(std::string& error) {
    const pa_sample_spec sampleType{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate_), 1};
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    // In bytes, two for each sample: the server is asked to deliver a read's worth at a time.
    attributes.fragsize = static_cast<std::uint32_t>(readFrames_ * 2);
    int code = 0;
    stream_ = pa_simple_new(nullptr, "ondulo bench", PA_STREAM_RECORD, source_.c_str(), "monitor",
                            &sampleType, nullptr, &attributes, &code);
    if (stream_ == nullptr) {
        error = pa_strerror(code);
        return false;
    }
    // Asked before the thread starts, while nothing else uses the stream. Microseconds become
    // milliseconds.
    latencyMs_ = static_cast<double>(pa_simple_get_latency(stream_, &code)) / 1000;
    thread_ = std::thread([this] { run(); });
    return true;
}

void MonitorRecorder::stop() {
    // The thread looks at the flag between reads, so joining waits for the read under way. The
    // stream can be freed only after that.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (stream_ != nullptr)
        pa_simple_free(stream_);
    stream_ = nullptr;
}

void MonitorRecorder::run() {
    std::size_t reads = 0;
    while (!stopping_.load()) {
        const std::int64_t at = count_.load(std::memory_order_relaxed);
        // Ends the recording when a whole read no longer fits.
        if (at + readFrames_ > static_cast<std::int64_t>(samples_.size()))
            return;
        int code = 0;
        if (pa_simple_read(stream_, samples_.data() + at, static_cast<std::size_t>(readFrames_) * 2,
                           &code) < 0)
            return;
        readTimes_[reads++] = Clock::now();
        // Release pairs with the acquire in count(): whoever sees the new count also sees the
        // samples and their time.
        count_.store(at + readFrames_, std::memory_order_release);
    }
}

MonitorRecorder::Clock::time_point MonitorRecorder::timeOf(std::int64_t i) const {
    // At 44100 Hz sample 0 has 43 frames after it in its read, so it is dated 0.975 ms before the
    // read's time.
    const std::int64_t read = i / readFrames_;
    const std::int64_t later = readFrames_ - 1 - i % readFrames_;
    return readTimes_[static_cast<std::size_t>(read)] -
           std::chrono::nanoseconds(later * 1'000'000'000 / rate_);
}

std::int64_t MonitorRecorder::firstAfter(Clock::time_point after, std::int64_t from) const {
    // Reads arrive in order: a binary search over them, then over the samples of one.
    const std::int64_t reads = count() / readFrames_;
    std::int64_t low = std::max<std::int64_t>(0, from / readFrames_), high = reads;
    while (low < high) {
        const std::int64_t middle = (low + high) / 2;
        if (readTimes_[static_cast<std::size_t>(middle)] < after)
            low = middle + 1;
        else
            high = middle;
    }
    // The read found ends at or after the time, but its first samples may be earlier, so they are
    // stepped over. With no such read the result is the count.
    std::int64_t i = std::max(from, low * readFrames_);
    while (i < low * readFrames_ + readFrames_ && i < count() && timeOf(i) < after)
        ++i;
    return i;
}

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct pa_simple;

/// Records a sink's monitor, mono, 16 bits, in reads of a millisecond, on a thread of its own,
/// and keeps every sample with the time it arrived: the time of a read less the frames after
/// it in that read. A low-latency record stream also keeps an idle null sink rendering near
/// real time (it renders far ahead otherwise).
class MonitorRecorder {
public:
    using Clock = std::chrono::steady_clock;

    /// Room for `seconds` of recording at `rate`; recording stops when it is full.
    MonitorRecorder(std::string source, int rate, int seconds);
    ~MonitorRecorder();

    bool start(std::string& error);
    void stop();

    /// How many samples were recorded; those below the count stay as they are.
    std::int64_t count() const { return count_.load(std::memory_order_acquire); }
    std::int16_t sample(std::int64_t i) const { return samples_[static_cast<std::size_t>(i)]; }
    Clock::time_point timeOf(std::int64_t i) const;
    /// The first sample at or after `from` that arrived at `after` or later.
    std::int64_t firstAfter(Clock::time_point after, std::int64_t from = 0) const;
    /// The record stream's latency when it started, in milliseconds.
    double latencyMs() const { return latencyMs_; }

private:
    void run();

    std::string source_;
    int rate_;
    int readFrames_;
    std::vector<std::int16_t> samples_;
    std::vector<Clock::time_point> readTimes_; ///< of each read, whose last sample it stamps
    std::atomic<std::int64_t> count_{0};
    std::atomic<bool> stopping_{false};
    pa_simple* stream_ = nullptr;
    double latencyMs_ = 0;
    std::thread thread_;
};

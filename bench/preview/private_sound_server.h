#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <string>

/// A PulseAudio server of the benchmark's own, with one null sink, `ondulo_bench`, whose
/// monitor the benchmark records: started by the constructor, stopped by the destructor.
/// PULSE_SERVER points at it while it runs. An idle null sink renders up to seconds ahead of
/// the clock; a low-latency stream of silence kept playing into it holds it near real time.
class PrivateSoundServer {
public:
    static constexpr const char* kSink = "ondulo_bench";

    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    /// Whether the server answers and its sink runs near real time; `error` says why not.
    bool ready(std::string& error) const;
    /// The null sink's latency and its configured latency, in milliseconds, as `pactl` reads
    /// them now.
    std::pair<double, double> sinkLatencyMs() const;

private:
    QTemporaryDir folder_;
    QProcess server_;
    QProcess keeper_; ///< the stream of silence
    std::string error_;
};

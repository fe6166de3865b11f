/*
 * Runs a private PulseAudio daemon and steers this process's clients to it. The constructor works
 * in strict order: daemon, PULSE_SERVER, polling until `pactl` answers, then the silent stream and
 * a wait for low latency. A failed step leaves its message in `error_`, which `ready()` reports,
 * so callers must check that before recording.
 */
#include "private_sound_server.h"

#include <QRegularExpression>
#include <QThread>

PrivateSoundServer::PrivateSoundServer() {
    const QString dir = folder_.path();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir);
    environment.insert("XDG_RUNTIME_DIR", dir);
    server_.setProcessEnvironment(environment);
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.setStandardOutputFile(QProcess::nullDevice());
    // `-n` skips the default startup script, so just the modules given here are loaded.
    server_.start(
        "pulseaudio",
        {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--log-level=error",
         QString("-Lmodule-null-sink sink_name=%1").arg(kSink),
         QString("-Lmodule-native-protocol-unix socket=%1/native auth-anonymous=1").arg(dir)});
    if (!server_.waitForStarted()) {
        error_ = "pulseaudio could not be started (Debian's pulseaudio package)";
        return;
    }
    // Set in this process, so that the `pactl` and `pacat` children started below inherit it.
    qputenv("PULSE_SERVER", QString("unix:%1/native").arg(dir).toLocal8Bit());
    bool answers = false;
    for (int k = 0; k < 100 && !answers; ++k) {
        QProcess info;
        info.start("pactl", {"info"});
        answers = info.waitForFinished() && info.exitCode() == 0;
        if (!answers)
            QThread::msleep(100);
    }
    if (!answers) {
        error_ = "the private sound server does not answer";
        return;
    }
    keeper_.setStandardOutputFile(QProcess::nullDevice());
    keeper_.start("pacat", {QString("--device=%1").arg(kSink), "--latency-msec=5", "/dev/zero"});
    // Up to 100 readings, 100 ms apart; a failed reading is -1 and must not pass as low latency.
    for (int k = 0; k < 100; ++k) {
        const double latency = sinkLatencyMs().first;
        if (latency >= 0 && latency < 10)
            return;
        QThread::msleep(100);
    }
    error_ = "the null sink does not come near real time";
}

PrivateSoundServer::~PrivateSoundServer() {
    // The client stream ends before the server it plays into.
    keeper_.terminate();
    keeper_.waitForFinished(5000);
    server_.terminate();
    if (!server_.waitForFinished(5000))
        server_.kill();
}

bool PrivateSoundServer::ready(std::string& error) const {
    error = error_;
    return error_.empty();
}

std::pair<double, double> PrivateSoundServer::sinkLatencyMs() const {
    QProcess list;
    list.start("pactl", {"list", "sinks"});
    list.waitForFinished();
    const QString text = QString::fromLocal8Bit(list.readAllStandardOutput());
    const auto match =
        QRegularExpression(R"(Latency: (\d+) usec, configured (\d+) usec)").match(text);
    if (!match.hasMatch())
        return {-1, -1};
    // Microseconds to milliseconds: "Latency: 4500 usec, configured 5000 usec" gives {4.5, 5}.
    return {match.captured(1).toDouble() / 1000, match.captured(2).toDouble() / 1000};
}

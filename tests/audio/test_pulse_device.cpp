#include "audio/pulse_device.h"
#include "audio/rewind_pacing.h"
#include "synth/instrument/instrument_engine.h"

#include "sound_server.h"
#include "start_samples.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace ondulo;

namespace {

EnvelopeNodes full() {
    EnvelopeNodes nodes;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, 32767);
    return nodes;
}

// What the null sink's monitor gives for `file` at its own format, two channels of 16-bit
// samples: a mono frame on both channels, an 8-bit sample in the high byte.
QByteArray asSinkRecords(const QByteArray& file, int bits, int channels) {
    QByteArray out;
    const int width = bits / 8;
    for (qsizetype at = 0; at + channels * width <= file.size(); at += channels * width)
        for (int c = 0; c < 2; ++c) {
            const qsizetype from = at + (channels == 2 ? c : 0) * width;
            if (bits == 8) {
                const int sample = (static_cast<std::uint8_t>(file[from]) - 128) * 256;
                out.append(static_cast<char>(sample & 0xff));
                out.append(static_cast<char>((sample >> 8) & 0xff));
            } else {
                out.append(file.mid(from, 2));
            }
        }
    return out;
}

// What the null sink's monitor plays, recorded at its own format: two channels of 16 bits at
// 44100 Hz.
class SinkRecording {
public:
    bool start() {
        parec_.start("parec", {"--device=ondulo_null.monitor", "--format=s16le", "--channels=2",
                               "--rate=44100", "--raw", "--latency-msec=10"});
        if (!parec_.waitForStarted())
            return false;
        QTest::qWait(300);
        return true;
    }
    QByteArray stop() {
        parec_.terminate();
        parec_.waitForFinished(5000);
        return parec_.readAllStandardOutput();
    }

private:
    QProcess parec_;
};

} // namespace

namespace {

// Starts `output`, asking again while the server is being reached: a slow build (the
// sanitizers') can take longer than the window's wait to connect, and the window asks again.
bool startPlaying(ondulo::PulseDevice& output, const ondulo::AudioFormat& format,
                  ondulo::InstrumentEngine& player, std::string& error) {
    QElapsedTimer clock;
    clock.start();
    while (!output.open(format, player, error)) {
        if (!output.waiting() || clock.elapsed() > 10000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

class TestPulseDevice : public QObject {
    Q_OBJECT
private slots:
    void playsTheSound();
    void aLoopPassIsTheFile_data();
    void aLoopPassIsTheFile();
    void noServerSaysSo();
    void stalledServerIsWaitedForBriefly();
    void priorityAskedWithoutWaiting();
    void serverStoppedAfterConnectingIsWaitedFor();
    void rewindsArePaced_data();
    void rewindsArePaced();
    void editsNeverClick();
    void slowAnswersAreRememberedForAWhile_data();
    void slowAnswersAreRememberedForAWhile();
};

// A sound published and a note started, as the window does.
void startNote(InstrumentEngine& engine, const SampleSettings& s, const EnvelopeNodes& nodes) {
    auto sound = make_preview_sound(s, nodes);
    QVERIFY(engine.publish(sound));
    QVERIFY(engine.post(InstrumentEvent::noteOn(0, 0)));
}

void TestPulseDevice::playsTheSound() {
    REQUIRE_SOUND_SERVER();
    InstrumentEngine player;
    startNote(player, first_start_settings(), full());
    PulseDevice output;
    std::string error;
    QVERIFY2(startPlaying(output, {44100, 1, 16}, player, error), error.c_str());
    QVERIFY(output.running());
    // The server asks for the sound as it plays it: the playhead moves on.
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 4410, 5000);
    QVERIFY(output.latencyMs() > 0);
    output.close();
    QVERIFY(!output.running());
    const std::int64_t stopped = player.position();
    QTest::qWait(100);
    QCOMPARE(player.position(), stopped); // no callback after stop
}

void TestPulseDevice::aLoopPassIsTheFile_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::newRow("16-bit mono") << 16 << 1;
    QTest::newRow("16-bit stereo") << 16 << 2;
    QTest::newRow("8-bit stereo") << 8 << 2;
}

// Recorded from the null sink's monitor at the sink's own format (44100 Hz, two channels of
// 16 bits, at full volume, so the server changes no sample), a pass of the loop is Start's file.
void TestPulseDevice::aLoopPassIsTheFile() {
    REQUIRE_SOUND_SERVER();
    QFETCH(int, bits);
    QFETCH(int, channels);
    SampleSettings s = first_start_settings();
    s.BitsPerSample = bits;
    s.Channels = channels;
    s.HarmonicCount = 3;
    s.Harmonics[1] = {1000, 25, 90, 1};
    s.Harmonics[2] = {3000, 10, 45, 1};
    EnvelopeNodes nodes;
    const int top = bits == 8 ? 127 : 32767;
    for (int k = 0; k < kPictureColumns; ++k) // a rise, so that no stretch of a pass repeats
        nodes.set(k, static_cast<std::int16_t>(k * top / (kPictureColumns - 1)));
    const QByteArray expected = asSinkRecords(startSamples(s, nodes), bits, channels);

    SinkRecording recorder;
    QVERIFY2(recorder.start(), "parec is needed to record the null sink");
    InstrumentEngine player;
    startNote(player, s, nodes);
    PulseDevice output;
    std::string error;
    QVERIFY2(startPlaying(output, {44100, channels, bits}, player, error), error.c_str());
    // Passes after the first heard whole: the server may ease a new stream in over its first
    // milliseconds, so the first pass may begin a little softer than the file, and a loaded
    // machine (the sanitised builds) may miss a deadline once. Meanwhile the same sound is
    // published again and again, and what is buffered written again each time, as edits do:
    // the rewritten frames join what was there sample for sample.
    QElapsedTimer waited;
    waited.start();
    while (player.tap().written() <= 44100 * 9 / 2 && waited.elapsed() < 20000) {
        auto again = make_preview_sound(s, nodes);
        QVERIFY(player.publish(again));
        output.wake();
        QTest::qWait(23);
        player.collect();
    }
    QTest::qWait(300);
    output.close();
    const QByteArray recorded = recorder.stop();
    QVERIFY2(recorded.size() > 2 * expected.size(), qPrintable(QString::number(recorded.size())));
    QVERIFY2(recorded.indexOf(expected) >= 0,
             qPrintable(QString("underruns: %1").arg(output.underruns())));
}

void TestPulseDevice::noServerSaysSo() {
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/ondulo-no-server");
    InstrumentEngine player;
    PulseDevice output;
    std::string error;
    const bool started = output.open({44100, 1, 16}, player, error);
    if (server.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", server);
    QVERIFY(!started);
    // In the window's words, not the library's English.
    QCOMPARE(QString::fromStdString(error), QString("звуковой сервер не запущен"));
    QVERIFY(!output.running());
}

// A server that takes the connection and never answers (a stopped one) holds the window's
// thread only briefly: the start says it waits, and asking again does not wait at all.
void TestPulseDevice::stalledServerIsWaitedForBriefly() {
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath("stalled"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 4) == 0); // taken by the system, never answered
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + path);
    InstrumentEngine player;
    std::string error;
    bool started = true;
    qint64 firstMs = 0, againMs = 0;
    bool waiting = false;
    {
        PulseDevice output;
        QElapsedTimer clock;
        clock.start();
        started = output.open({44100, 1, 16}, player, error);
        firstMs = clock.restart();
        waiting = output.waiting();
        std::string again;
        output.open({44100, 1, 16}, player, again);
        againMs = clock.elapsed();
    }
    if (server.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", server);
    ::close(listener);
    qInfo("a stalled server: the first start returned after %lld ms, the next after %lld ms",
          firstMs, againMs);
    QVERIFY(!started);
    QVERIFY(waiting);
    QCOMPARE(QString::fromStdString(error), QString("ждём звуковой сервер…"));
    // Before, the first start waited for the library's own time-out, 30 s.
    QVERIFY2(firstMs < 2000, qPrintable(QString::number(firstMs)));
    QVERIFY2(againMs < 1000, qPrintable(QString::number(againMs)));
}

// A sound server of its own, which a test may stop and start again.
class PrivateServer {
public:
    bool start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", folder_.path());
        env.insert("XDG_RUNTIME_DIR", folder_.path());
        server_.setProcessEnvironment(env);
        server_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "-L",
                       "module-null-sink sink_name=private_null", "-L",
                       "module-native-protocol-unix socket=" + socket() + " auth-anonymous=1"});
        if (!server_.waitForStarted())
            return false;
        for (int k = 0; k < 100 && !QFile::exists(socket()); ++k)
            QTest::qWait(50);
        QTest::qWait(200);
        return QFile::exists(socket());
    }
    ~PrivateServer() {
        resume();
        server_.kill();
        server_.waitForFinished(3000);
    }
    QString socket() const { return folder_.filePath("native"); }
    void stop() { ::kill(static_cast<pid_t>(server_.processId()), SIGSTOP); }
    void resume() { ::kill(static_cast<pid_t>(server_.processId()), SIGCONT); }

private:
    QTemporaryDir folder_;
    QProcess server_;
};

// A server stopped after Ondulo connected (its first stream played): the start waits only
// briefly and says it waits, asking again does not wait, and once the server answers the next
// try plays, without the user asking again.
void TestPulseDevice::serverStoppedAfterConnectingIsWaitedFor() {
    REQUIRE_SOUND_SERVER();
    PrivateServer server;
    QVERIFY2(server.start(), "pulseaudio is needed");
    const QByteArray shared = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + server.socket().toUtf8());
    const auto restore = qScopeGuard([&shared] { qputenv("PULSE_SERVER", shared); });
    InstrumentEngine player;
    PulseDevice output;
    std::string error;
    QVERIFY2(output.open({44100, 1, 16}, player, error), error.c_str());
    output.close();
    server.stop();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!output.open({44100, 1, 16}, player, error));
    const qint64 firstMs = clock.restart();
    QVERIFY(output.waiting());
    QCOMPARE(QString::fromStdString(error), QString("ждём звуковой сервер…"));
    QVERIFY(!output.open({44100, 1, 16}, player, error));
    const qint64 againMs = clock.elapsed();
    QVERIFY2(firstMs < PulseDevice::kWaitMs + 30, qPrintable(QString::number(firstMs)));
    QVERIFY2(againMs < 20, qPrintable(QString::number(againMs)));
    server.resume();
    // As the window's timer asks again.
    bool started = false;
    for (int k = 0; k < 100 && !started; ++k) {
        started = output.open({44100, 1, 16}, player, error);
        QTest::qWait(30);
    }
    QVERIFY(started);
    QVERIFY(output.running());
    auto sound = make_preview_sound(first_start_settings(), full());
    QVERIFY(player.publish(sound));
    QVERIFY(player.post(InstrumentEvent::noteOn(1, 0)));
    output.wake();
    QTRY_VERIFY(player.voices() == 1);
    output.close();
}

// The desktop's service answering slowly (here 300 ms) does not hold the window: the stream
// opens within the wait's bound, and the loop's thread gets its priority once it answers.
void TestPulseDevice::priorityAskedWithoutWaiting() {
    REQUIRE_SOUND_SERVER();
    std::atomic<std::int64_t> asked{0};
    PulseDevice output([&asked](std::int64_t thread) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        asked = thread;
        return AudioThreadPriority::Raised;
    });
    InstrumentEngine player;
    std::string error;
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(output.open({44100, 1, 16}, player, error), error.c_str());
    const qint64 ms = clock.elapsed();
    QVERIFY2(ms < PulseDevice::kWaitMs, qPrintable(QString::number(ms)));
    QCOMPARE(output.priority(), AudioThreadPriority::Ordinary);
    QTRY_COMPARE(output.priority(), AudioThreadPriority::Raised);
    QCOMPARE(asked.load(), output.loopThread());
    QVERIFY(output.loopThread() != 0 && output.loopThread() != current_thread_id());
    output.close();
}

void TestPulseDevice::rewindsArePaced_data() {
    QTest::addColumn<int>("rewindMs"); // how much each rewind goes back
    QTest::addColumn<int>("allowed");  // of 2000 asked for in 10 s, one every 5 ms
    // Short rewinds: every request may have one.
    QTest::newRow("1 ms each") << 1 << 2000;
    // A buffer's worth each: the budget, half a second at first and then the stream's rate,
    // allows (0.5 + 10) s / 0.1 s of them.
    QTest::newRow("100 ms each") << 100 << 105;
    QTest::newRow("500 ms each") << 500 << 21;
}

// Rewinds asked for at every request: no more than one a request, and no more frames rewound
// than the stream plays, once the first half second is spent.
void TestPulseDevice::rewindsArePaced() {
    QFETCH(int, rewindMs);
    QFETCH(int, allowed);
    const std::int64_t rate = 48000;
    RewindPacing pacing(rate, 5000);
    int done = 0;
    for (std::int64_t us = 0; us < 10'000'000; us += 5000) {
        // Asked twice within the request: once at most.
        for (const std::int64_t at : {us, us + 1000})
            if (pacing.allows(at)) {
                pacing.rewound(at, rate * rewindMs / 1000);
                ++done;
            }
    }
    QVERIFY2(std::abs(done - allowed) <= 1, qPrintable(QString::number(done)));
}

// A tone and its inverse published in turn every 10 ms, each heard at once through a rewind on
// the audio side: recorded from the null sink's monitor, no two samples step further apart
// than a fade between them allows.
void TestPulseDevice::editsNeverClick() {
    REQUIRE_SOUND_SERVER();
    const auto tone = [](bool inverse) {
        SampleSettings s = first_start_settings();
        s.SampleRate = 44100;
        s.Channels = 1;
        s.BitsPerSample = 16;
        s.Duration = 2;
        s.HarmonicCount = 1;
        s.Harmonics[0] = {441, 50, inverse ? 180 : 0, 1};
        return s;
    };
    SinkRecording recorder;
    QVERIFY2(recorder.start(), "parec is needed to record the null sink");
    InstrumentEngine player;
    startNote(player, tone(false), full());
    PulseDevice output;
    std::string error;
    QVERIFY2(startPlaying(output, {44100, 1, 16}, player, error), error.c_str());
    for (int k = 1; k <= 300; ++k) {
        auto sound = make_preview_sound(tone(k % 2 == 1), full());
        QVERIFY(player.publish(sound));
        output.wake();
        QTest::qWait(10);
        player.collect();
    }
    QVERIFY(player.post(InstrumentEvent::stop()));
    output.wake();
    QTest::qWait(200);
    output.close();
    const QByteArray recorded = recorder.stop();
    const auto* samples = reinterpret_cast<const std::int16_t*>(recorded.constData());
    const qsizetype count = recorded.size() / 4;
    const int amplitude = 16384;
    const int bound = static_cast<int>(std::ceil(amplitude * 2 * M_PI * 441 / 44100)) +
                      2 * amplitude / (44100 * InstrumentEngine::kFadeMs / 1000) + 2;
    int steps = 0, largest = 0, loud = 0;
    for (qsizetype i = 1; i < count; ++i) {
        const int step = std::abs(samples[2 * i] - samples[2 * i - 2]);
        largest = std::max(largest, step);
        steps += step > bound ? 1 : 0;
        loud += std::abs(samples[2 * i]) > amplitude / 2 ? 1 : 0;
    }
    qInfo("edits every 10 ms for 3 s: largest step %d (bound %d), %d beyond it, %lld underruns",
          largest, bound, steps, static_cast<long long>(output.underruns()));
    QVERIFY2(loud > count / 4,
             qPrintable(QString("%1 of %2 loud").arg(loud).arg(count))); // it was heard
    // Every change is joined by a fade. The rare one that a stalled machine lets the server
    // play past before its rewrite arrives (a few in thousands while the disk is flooded) is
    // allowed, as are missed deadlines; a rewrite that joins without its fade would step at
    // nearly every change.
    QVERIFY2(steps <= 3 + output.underruns(), qPrintable(QString::number(steps)));
}

QTEST_GUILESS_MAIN(TestPulseDevice)
using Answers = QList<QPair<int, int>>; // (time, answer time) pairs

// The rewind's slack follows the server's longest answer of the last one to two windows: a
// slow moment lifts it at once and is forgotten once two windows have passed.
void TestPulseDevice::slowAnswersAreRememberedForAWhile_data() {
    QTest::addColumn<Answers>("noted");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("expected");
    const Answers slowThenQuick{{0, 200}, {300, 9000}, {600, 150}, {1500, 180}};
    QTest::newRow("slow now") << slowThenQuick << 700 << 9000;
    QTest::newRow("slow in the window before") << slowThenQuick << 1900 << 9000;
    QTest::newRow("two windows later") << slowThenQuick << 2600 << 180;
    QTest::newRow("nothing for long") << slowThenQuick << 5000 << 0;
    QTest::newRow("nothing noted") << Answers{} << 100 << 0;
}

void TestPulseDevice::slowAnswersAreRememberedForAWhile() {
    QFETCH(Answers, noted);
    QFETCH(int, at);
    QFETCH(int, expected);
    RecentMaximum slowest(1000);
    for (const auto& [time, answer] : noted)
        slowest.note(answer, time);
    QCOMPARE(slowest.value(at), expected);
}

#include "test_pulse_device.moc"

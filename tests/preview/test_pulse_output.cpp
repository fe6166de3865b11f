/*
 * Plays a one-second tone through PulseOutput to a real sound server and follows PreviewPlayer's
 * position to see whether the server is pulling samples. The other test points the client at a
 * socket that does not exist and expects start() to fail with a message. The sound is published
 * before start(), and the player is declared before the output, so it outlives it.
 */
#include "preview/pulse_output.h"

#include "sound_server.h"

#include <QtTest>
#include <cstdlib>

using namespace ondulo;

namespace {

SampleSettings tone() {
    SampleSettings s;
    s.SampleRate = 44100;
    s.Channels = 1;
    s.BitsPerSample = 16;
    s.Duration = 1;
    s.HarmonicCount = 1;
    s.Harmonics[0] = {440, 20, 0, 1};
    return s;
}

EnvelopeNodes full() {
    EnvelopeNodes nodes;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, 32767);
    return nodes;
}

} // namespace

class TestPulseOutput : public QObject {
    Q_OBJECT
private slots:
    void playsTheSound();
    void noServerSaysSo();
};

void TestPulseOutput::playsTheSound() {
    REQUIRE_SOUND_SERVER();
    PreviewPlayer player;
    player.publish(make_preview_sound(tone(), full()));
    PulseOutput output;
    std::string error;
    QVERIFY2(output.start({44100, 1, 16}, player, error), error.c_str());
    QVERIFY(output.running());
    // The server asks for the sound as it plays it: the playhead moves on.
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 4410, 5000);
    QVERIFY(output.latencyMs() > 0);
    output.stop();
    QVERIFY(!output.running());
    const std::int64_t stopped = player.position();
    QTest::qWait(100);
    QCOMPARE(player.position(), stopped); // no callback after stop
}

void TestPulseOutput::noServerSaysSo() {
    // Kept so that the variable can be put back before the first check: a failing QVERIFY returns
    // at once and would leave the bad address set.
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/ondulo-no-server");
    PreviewPlayer player;
    PulseOutput output;
    std::string error;
    const bool started = output.start({44100, 1, 16}, player, error);
    if (server.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", server);
    QVERIFY(!started);
    QVERIFY(!error.empty());
    QVERIFY(!output.running());
}

QTEST_GUILESS_MAIN(TestPulseOutput)
#include "test_pulse_output.moc"

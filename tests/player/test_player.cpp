/*
 * Checks sound playback from the file on disk up to the samples, lengths and positions that come
 * out of it. Test files are written with libsndfile or by the synthesizer, then opened at the
 * level that suits the check: FileSource when exact samples matter, SoundFileOutput when the
 * decoded length or the device matters, Player for the user's commands. Tests that pull the frames
 * themselves, hand in a fake device or open no sound at all do without REQUIRE_SOUND_SERVER.
 */
#include "fake_audio_device.h"
#include "player/file_source.h"
#include "player/player.h"
#include "player/sound_file.h"
#include "player/sound_file_output.h"
#include "rewinding_stream.h"
#include "sound_server.h"
#include "synth/sound_plan.h"
#include "synth/synthesizer.h"
#include "synth/wav_file.h"
#include "work_folder.h"

#include <QDir>
#include <QtTest>
#include <sndfile.h>
#include <vector>

using namespace ondulo;

namespace {

// Only the duration is left to the caller, so the length a test expects follows from it alone: 1
// gives 1000 ms, 2 gives 2000 ms.
void synthesise(const std::string& path, int seconds) {
    ondulo::SampleSettings s;
    s.SampleRate = 22050;
    s.BitsPerSample = 16;
    s.Channels = 2;
    s.Duration = seconds;
    s.HarmonicCount = 1;
    s.Harmonics[0] = {440, 30, 0, 1};
    ondulo::EnvelopeNodes nodes;
    for (int k = 0; k < ondulo::kPictureColumns; ++k)
        nodes.set(k, 20000);
    ondulo::write_wav_file(path, ondulo::Synthesizer(s, *ondulo::plan_sound(s), nodes));
}

// On Linux each entry of /proc/self/fd is a symbolic link to what the descriptor has open, so the
// process holds the file when one link leads to it. The links name resolved paths, hence the
// canonical form of `path`; that form is empty for a file that does not exist, so the file must be
// there when this is called.
bool holdsOpen(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd :
         QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

} // namespace

// QtTest runs the private slots in the order declared. A slot ending in `_data` is not a test
// itself: it fills the table, and the test of the same name then runs once for each row.
class TestPlayer : public QObject {
    Q_OBJECT
private slots:
    void decodesEveryFormat_data();
    void decodesEveryFormat();
    void deliversTrueLevels_data();
    void deliversTrueLevels();
    void openFailureIsReadable();
    void playsPausesAndEnds();
    void pauseIsHeardAtOnce();
    void aServerNotYetAnsweringIsAskedAgain();
    void closeReleasesTheFile();
    void commandsNeedAnOpenSound();
};

// The rows mix encodings, rates and channel counts, since the test asks only for the right length
// and not for sample values.
void TestPlayer::decodesEveryFormat_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::newRow("8-bit mono") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 1 << 11025;
    QTest::newRow("24-bit stereo") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 2 << 48000;
    QTest::newRow("32-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << 1 << 8000;
    QTest::newRow("float") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 2 << 44100;
    QTest::newRow("mu-law") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << 1 << 8000;
    QTest::newRow("A-law") << (SF_FORMAT_WAV | SF_FORMAT_ALAW) << 1 << 8000;
    QTest::newRow("IMA ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 1 << 22050;
}

void TestPlayer::decodesEveryFormat() {
    REQUIRE_SOUND_SERVER();
    QFETCH(int, format);
    QFETCH(int, channels);
    QFETCH(int, rate);
    WorkFolder folder;
    const QString path = folder.path("sound.wav");
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    QVERIFY(file != nullptr);
    // The vector counts samples while sf_writef_short counts frames: at 48000 Hz stereo it holds
    // 48000 shorts, which are 24000 frames.
    std::vector<short> frames(static_cast<std::size_t>(rate * channels / 2), 1000); // half a second
    sf_writef_short(file, frames.data(), rate / 2);
    sf_close(file);

    SoundFileOutput output;
    output.open(path);
    QVERIFY(output.isOpen());
    // The length need not be exactly 500: 11025 / 2 is cut to 5512 frames, just under half a
    // second, and IMA ADPCM stores whole blocks, so its last one may be padded.
    QVERIFY2(std::abs(output.lengthMs() - 500) <= 10,
             qPrintable(QString::number(output.lengthMs())));
    QCOMPARE(output.positionMs(), 0);
}

void TestPlayer::deliversTrueLevels_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QList<double>>("frame"); // one frame of the file, repeated
    QTest::addColumn<QList<int>>("expected"); // the 16-bit frame that reaches the sink
    QTest::addColumn<int>("tolerance");
    const QList<double> half{0.5};
    QTest::newRow("16-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << half << QList<int>{16384} << 0;
    QTest::newRow("8-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << half << QList<int>{16384} << 0;
    QTest::newRow("24-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << half << QList<int>{16384} << 0;
    QTest::newRow("32-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << half << QList<int>{16384} << 0;
    QTest::newRow("float") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << half << QList<int>{16384} << 0;
    QTest::newRow("double") << (SF_FORMAT_WAV | SF_FORMAT_DOUBLE) << half << QList<int>{16384} << 0;
    QTest::newRow("float, full scale")
        << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << QList<double>{-1.0} << QList<int>{-32768} << 0;
    QTest::newRow("mu-law") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << half << QList<int>{16384}
                            << 1024; // one step of the companded scale
    QTest::newRow("A-law") << (SF_FORMAT_WAV | SF_FORMAT_ALAW) << half << QList<int>{16384}
                           << 1024; // one step of the companded scale
    QTest::newRow("float stereo") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << QList<double>{0.25, -0.75}
                                  << QList<int>{8192, -24576} << 0;
    // Six channels: the first two are left and right, the other four sound in both.
    QTest::newRow("float 5.1") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT)
                               << QList<double>{0.625, -0.625, 0.125, 0.125, 0.125, 0.125}
                               << QList<int>{7373, -819}
                               << 1; // (0.625 + 0.5) / 5 and (-0.625 + 0.5) / 5
}

void TestPlayer::deliversTrueLevels() {
    QFETCH(int, format);
    QFETCH(QList<double>, frame);
    QFETCH(QList<int>, expected);
    QFETCH(int, tolerance);
    WorkFolder folder;
    const QString path = folder.path("sound.wav");
    // The row's frame sets the channel count of the file; `expected` may be shorter, as six
    // channels come out as two.
    const int channels = int(frame.size());
    constexpr int kFrames = 10000;
    {
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
        QVERIFY(file != nullptr);
        std::vector<double> data;
        for (int f = 0; f < kFrames; ++f)
            data.insert(data.end(), frame.begin(), frame.end());
        // A short write would surface later as a wrong buffered count, so it is caught here.
        QCOMPARE(sf_writef_double(file, data.data(), kFrames), sf_count_t(kFrames));
        sf_close(file);
    }
    // What the sound layer is given, once the reader has decoded it, past the first fade-in.
    const SoundFile sound(path);
    // The source works on the handle that `sound` holds, so `sound` is declared first and
    // therefore destroyed last.
    FileSource source(sound.handle(), sound.info());
    QCOMPARE(source.format(), (AudioFormat{8000, int(expected.size()), 16}));
    source.start(0);
    // Decoding goes on after start() returns. Waiting until the whole file is buffered lets the
    // single render below take all 10000 frames without starving.
    QTRY_COMPARE(source.buffered(), std::int64_t(kFrames));
    source.begin(source.format(), false);
    // Two bytes for each sample: a stereo row needs 10000 * 2 * 2 = 40000 bytes.
    QByteArray played(kFrames * 2 * expected.size(), '\0');
    source.render(reinterpret_cast<std::uint8_t*>(played.data()), kFrames);
    QVERIFY(source.ended());
    QCOMPARE(source.starved(), 0);
    const auto* samples = reinterpret_cast<const qint16*>(played.constData());
    // Looks at frames 997, 1994 and so on up to 9970. Starting at 997, about 125 ms in at 8000 Hz,
    // leaves out the fade-in, where levels are still rising.
    for (int f = 997; f < kFrames; f += 997)
        for (int c = 0; c < expected.size(); ++c)
            QVERIFY2(std::abs(samples[f * expected.size() + c] - expected[c]) <= tolerance,
                     qPrintable(QString("frame %1 channel %2: %3")
                                    .arg(f)
                                    .arg(c)
                                    .arg(samples[f * expected.size() + c])));
}

void TestPlayer::openFailureIsReadable() {
    REQUIRE_SOUND_SERVER();
    WorkFolder folder;
    writeFile(folder.path("notes.wav"), "not a sound at all, just some text");
    Player player(std::make_unique<SoundFileOutput>());
    // Three ways to fail: content that is no sound, a file that is missing, and no name at all.
    // One player goes through them in turn, so a failed open must leave it ready for the next
    // name.
    for (const QString& name : {folder.path("notes.wav"), folder.path("missing.wav"), QString()}) {
        player.setFileName(name);
        try {
            player.open();
            // QFAIL records the failure and returns from the test, so it does not end up in the
            // catch below.
            QFAIL("opened");
        } catch (const PlayerError& error) {
            QVERIFY(QString(error.what()).size() > 5);
        }
        QVERIFY(!player.isOpen());
    }
}

void TestPlayer::playsPausesAndEnds() {
    REQUIRE_SOUND_SERVER();
    WorkFolder folder;
    synthesise(folder.stdPath("one.wav"), 1);
    Player player(std::make_unique<SoundFileOutput>());
    player.setFileName(folder.path("one.wav"));
    player.open();
    QCOMPARE(player.length(), 1000);
    player.play();
    // A moving position shows that the sound is really running before the pause is tried.
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 100, 3000);
    player.pauseToggle();
    // The short wait lets the pause settle before the position is taken; the longer one after it
    // would show any further movement.
    QTest::qWait(50);
    const auto held = player.position();
    QTest::qWait(300);
    QCOMPARE(player.position(), held);
    // Had the sound already reached its end, the position would stand still without any pause, so
    // the hold must come before 1000 ms.
    QVERIFY(held < 1000);
    player.pauseToggle();
    QTRY_COMPARE_WITH_TIMEOUT(player.position(), 1000, 5000);
    // Stopped at the end: the pause toggle leaves it alone.
    player.pauseToggle();
    QCOMPARE(player.position(), 1000);
    // Play again from the start after a new open.
    player.open();
    QCOMPARE(player.position(), 0);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 100, 3000);
    player.stop();
    // stop() is only required to freeze the position where it is, not to send it back to 0.
    const auto stoppedAt = player.position();
    QTest::qWait(200);
    QCOMPARE(player.position(), stoppedAt);
}

// «Пауза» fades out where the device plays, not after what it buffered, with no step beyond
// the fade's; going on fades in at the very frame it held, nothing skipped.
void TestPlayer::pauseIsHeardAtOnce() {
    WorkFolder folder;
    const QString path = folder.path("tone.wav");
    constexpr int kRate = 44100;
    {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
        QVERIFY(file != nullptr);
        std::vector<short> tone(kRate * 2); // 441 Hz at half of full scale, 2 s
        // At 44100 Hz a 441 Hz tone repeats every 100 frames.
        for (std::size_t f = 0; f < tone.size(); ++f)
            tone[f] = static_cast<short>(
                std::lrint(16384 * std::sin(2 * M_PI * 441 * double(f) / kRate)));
        sf_writef_short(file, tone.data(), kRate * 2);
        sf_close(file);
    }
    const SoundFile sound(path);
    FileSource source(sound.handle(), sound.info());
    source.start(0);
    // More than a second is buffered before playing, so that decoding cannot fall behind and put
    // gaps into what is heard.
    QTRY_VERIFY(source.buffered() > kRate);
    RewindingStream stream(source, source.format(), true, 50);
    stream.play(300);
    QVERIFY(source.pause(true));
    stream.wake();
    const std::int64_t pausedAt = stream.played();
    stream.play(200);
    QVERIFY(source.silent());
    // Read only once the source is silent: until the fade-out has run its course the frame to go
    // on from is not settled.
    const std::int64_t held = source.frame();
    QVERIFY(source.pause(false));
    stream.wake();
    stream.play(200);
    const QByteArray heard = stream.heard();
    const auto* samples = reinterpret_cast<const std::int16_t*>(heard.constData());
    const qsizetype count = heard.size() / 2;
    // Silent from 4 ms (the margin), a block and the 5 ms fade after the pause on.
    const std::int64_t silentFrom = pausedAt + kRate * 11 / 1000;
    // The margin of 11 ms is 485 frames; from there up to 4410 frames (100 ms) after the pause
    // each sample must be exactly zero.
    for (std::int64_t f = silentFrom; f < pausedAt + kRate / 10; ++f)
        QVERIFY2(
            samples[f] == 0,
            qPrintable(QString("frame %1 after the pause: %2").arg(f - pausedAt).arg(samples[f])));
    int largest = 0;
    for (qsizetype f = 1; f < count; ++f)
        largest = std::max(largest, std::abs(samples[f] - samples[f - 1]));
    // The steepest step of the tone is 16384 * 2π * 441 / 44100, rounded up to 1030. A 5 ms fade
    // lasts 220 frames and adds at most 16384 / 220 = 74 a frame, and 2 allows for rounding, so a
    // click shows as any step above 1106.
    const int bound = int(std::ceil(16384 * 2 * M_PI * 441 / kRate)) + 16384 / (kRate / 200) + 2;
    QVERIFY2(largest <= bound, qPrintable(QString("%1 > %2").arg(largest).arg(bound)));
    // Once faded in again, the tone goes on from the frame held: the file's own samples.
    const std::int64_t resumedAt = count - kRate / 10;
    // The held frame must lie between 11025 and 22050, a quarter and half a second into the file.
    QVERIFY(held > kRate / 4 && held < kRate / 2);
    bool continues = false;
    // Where the sound resumed in the recording is not known exactly, so each offset in a 100 ms
    // window is tried. The 300 frames skipped are longer than the 220 of the fade-in, and the
    // formula is the one that wrote the file, so 50 samples in a row can be compared for equality.
    for (std::int64_t at = resumedAt - kRate / 10; at < resumedAt && !continues; ++at) {
        continues = true;
        for (int k = 0; k < 50 && continues; ++k)
            continues =
                samples[at + 300 + k] ==
                std::lrint(16384 * std::sin(2 * M_PI * 441 * double(held + 300 + k) / kRate));
        if (continues)
            QVERIFY(at > pausedAt);
    }
    QVERIFY(continues);
}

// A server slow to answer (a loaded machine) does not leave «Воспроизвести» silent: the output
// asks again, without waiting, until it answers.
void TestPlayer::aServerNotYetAnsweringIsAskedAgain() {
    WorkFolder folder;
    synthesise(folder.stdPath("one.wav"), 1);
    // The output takes ownership through the unique_ptr, and the raw pointer is kept only to steer
    // and inspect the device. The factory may hand it out once, as a second call would give it two
    // owners.
    auto* device = new FakeAudioDevice;
    device->stalled = true;
    SoundFileOutput output([device] { return std::unique_ptr<AudioDevice>(device); });
    output.open(folder.path("one.wav"));
    output.play();
    QCOMPARE(output.mode(), AudioOutput::Mode::Stopped);
    QVERIFY(device->formats.empty());
    device->stalled = false;
    // No second play() is issued: QTRY_COMPARE runs the event loop while it polls, which gives the
    // output the chance to ask again by itself.
    QTRY_COMPARE(device->formats.size(), std::size_t(1));
    QCOMPARE(output.mode(), AudioOutput::Mode::Playing);
}

void TestPlayer::closeReleasesTheFile() {
    REQUIRE_SOUND_SERVER();
    WorkFolder folder;
    const QString path = folder.path("one.wav");
    synthesise(path.toStdString(), 1);
    Player player(std::make_unique<SoundFileOutput>());
    player.setFileName(path);
    player.open();
    player.play();
    // Checked while playing too, so that the opposite result after close() means something.
    QVERIFY(holdsOpen(path));
    player.close();
    QVERIFY(!holdsOpen(path));
    QVERIFY(!player.isOpen());
    // Rewritten under the same name with another length, so a reopened player that still reported
    // 1000 would be showing the old sound.
    synthesise(path.toStdString(), 2); // a new synthesis replaces it
    player.open();
    QCOMPARE(player.length(), 2000);
    player.close();
}

void TestPlayer::commandsNeedAnOpenSound() {
    Player player(std::make_unique<SoundFileOutput>());
    // Both commands have the same signature, so pointers to them fit in one list.
    for (auto command : {&Player::pauseToggle, &Player::stop}) {
        try {
            (player.*command)();
            QFAIL("no error");
        } catch (const PlayerError& error) {
            QCOMPARE(QString(error.what()), QString("No MCI device open"));
        }
    }
    // Without a sound, length() throws while position() answers 0, so a display may ask for the
    // position at any time.
    QVERIFY_THROWS_EXCEPTION(PlayerError, player.length());
    QCOMPARE(player.position(), 0);
    player.close(); // never fails
}

// Runs the tests with a QCoreApplication: timers and the event loop work, and no display is
// needed. The class is defined in this .cpp, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestPlayer)
#include "test_player.moc"

#include "synth/preview/handover.h"
#include "synth/preview/preview_generator.h"
#include "synth/preview/preview_player.h"
#include "synth/synthesizer.h"

#include "start_samples.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace ondulo;

namespace {

SampleSettings settingsOf(int bits, int channels, int rate, int duration) {
    SampleSettings s;
    s.BitsPerSample = bits;
    s.Channels = channels;
    s.SampleRate = rate;
    s.Duration = duration;
    s.HarmonicCount = 3;
    s.Harmonics[0] = {440, 30, 0, 1};
    s.Harmonics[1] = {1000, 25, 90, 1};
    s.Harmonics[2] = {3000, 10, 45, 1};
    return s;
}

EnvelopeNodes rampNodes(int bits) {
    EnvelopeNodes nodes;
    const int top = bits == 8 ? 127 : 32767;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, static_cast<std::int16_t>(k * top / (kPictureColumns - 1)));
    return nodes;
}

// `frames` frames from `position`, rendered in pieces of uneven size, as an audio thread asks.
QByteArray rendered(PreviewGenerator& generator, const PreviewSound& sound, std::int64_t& position,
                    std::int64_t frames, bool loop = true) {
    QByteArray out;
    std::vector<std::uint8_t> piece(PreviewGenerator::kMaxFrames * 4);
    for (std::int64_t done = 0, k = 0; done < frames; ++k) {
        const auto n =
            static_cast<std::size_t>(std::min<std::int64_t>(frames - done, 37 + (k * 911) % 4000));
        generator.render(sound, position, loop, piece.data(), n);
        out.append(reinterpret_cast<const char*>(piece.data()),
                   static_cast<qsizetype>(n * sound.plan.blockAlign()));
        done += static_cast<std::int64_t>(n);
    }
    return out;
}

// The signed samples of a channel of sample bytes.
std::vector<int> samplesOf(const QByteArray& bytes, int bits, int channels) {
    std::vector<int> samples;
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const int step = channels * bits / 8;
    for (qsizetype at = 0; at + step <= bytes.size(); at += step)
        samples.push_back(bits == 8 ? b[at] - 128
                                    : static_cast<std::int16_t>(b[at] | b[at + 1] << 8));
    return samples;
}

int largestStep(const std::vector<int>& samples, std::size_t from, std::size_t to) {
    int largest = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    return largest;
}

} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private slots:
    void aPassIsTheFile_data();
    void aPassIsTheFile();
    void transposition();
    void refusedSettingsMakeNothing();
    void crossFade();
    void handoverUnderLoad();
    void handoverScanMeetsTheMoves_data();
    void handoverScanMeetsTheMoves();
    void playerFollowsEdits();
    void playerUnderLoad();
    void unwriteReplacesWhatWasWritten();
    void playerOnceAndSeek();
    void scopeTap_data();
    void scopeTap();
};

void TestPreview::aPassIsTheFile_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::newRow("16-bit mono") << 16 << 1 << 44100;
    QTest::newRow("16-bit stereo") << 16 << 2 << 48000;
    QTest::newRow("8-bit stereo") << 8 << 2 << 11025;
}

void TestPreview::aPassIsTheFile() {
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    const SampleSettings s = settingsOf(bits, channels, rate, 1);
    const EnvelopeNodes nodes = rampNodes(bits);
    const QByteArray file = startSamples(s, nodes);
    const auto sound = make_preview_sound(s, nodes);
    QVERIFY(sound != nullptr);
    PreviewGenerator generator;
    std::int64_t position = 0;
    const std::int64_t frames = sound->plan.frames;
    // Two passes of the loop, each the file sample for sample.
    QCOMPARE(rendered(generator, *sound, position, frames), file);
    QCOMPARE(rendered(generator, *sound, position, frames), file);
    // From any frame on, the file from that frame on.
    const std::int64_t middle = frames / 3 + 17;
    position = middle;
    const int frameBytes = sound->plan.blockAlign();
    QCOMPARE(rendered(generator, *sound, position, 5000),
             file.mid(middle * frameBytes, 5000 * frameBytes));
    // Once, not looping: the end, then silence.
    position = frames - 100;
    std::vector<std::uint8_t> out(300 * static_cast<std::size_t>(frameBytes));
    QCOMPARE(generator.render(*sound, position, false, out.data(), 300), std::size_t(100));
    QCOMPARE(position, frames);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), 100 * frameBytes),
             file.right(100 * frameBytes));
    QVERIFY(std::all_of(out.begin() + 100 * frameBytes, out.end(),
                        [bits](std::uint8_t b) { return b == (bits == 8 ? 128 : 0); }));
}

void TestPreview::transposition() {
    const SampleSettings s = settingsOf(16, 1, 22050, 1);
    const EnvelopeNodes nodes = rampNodes(16);
    PreviewGenerator generator;
    std::int64_t position = 0;
    // An octave up is the sound with every row at twice its frequency...
    SampleSettings doubled = s;
    for (Harmonic& h : doubled.Harmonics)
        h.Frequency *= 2;
    const auto octave = make_preview_sound(s, nodes, 12);
    QCOMPARE(rendered(generator, *octave, position, octave->plan.frames),
             startSamples(doubled, nodes));
    // ...and two octaves up the 3000 Hz row reaches 12000 Hz, above half of 22050 Hz: silent.
    SampleSettings quadrupled = s;
    for (Harmonic& h : quadrupled.Harmonics)
        h.Frequency *= 4;
    quadrupled.Harmonics[2].Amplitude = 0;
    const auto twoOctaves = make_preview_sound(s, nodes, 24);
    position = 0;
    QCOMPARE(rendered(generator, *twoOctaves, position, twoOctaves->plan.frames),
             startSamples(quadrupled, nodes));
}

void TestPreview::refusedSettingsMakeNothing() {
    PlanRefusal refusal{};
    QVERIFY(make_preview_sound(settingsOf(12, 1, 44100, 1), rampNodes(16), 0, &refusal) == nullptr);
    QCOMPARE(refusal, (PlanRefusal{PlanRefusal::Reason::Bits, 12}));
}

// After a change, the next frames fade from the old sound to the new one at the same position;
// once faded, they are the new sound's own; the fade's steps stay within the two sounds' own.
void TestPreview::crossFade() {
    const EnvelopeNodes nodes = rampNodes(16);
    SampleSettings loud = settingsOf(16, 2, 44100, 1);
    SampleSettings other = loud;
    other.Harmonics[0] = {700, 60, 180, 1};
    const auto before = make_preview_sound(loud, nodes);
    const auto after = make_preview_sound(other, nodes);
    const QByteArray oldFile = startSamples(loud, nodes);
    const QByteArray newFile = startSamples(other, nodes);
    PreviewGenerator generator;
    std::int64_t position = 20000;
    PreviewGenerator::Fade fade{before.get(), 0, 220}; // 5 ms
    std::vector<std::uint8_t> out(1000 * 4);
    QCOMPARE(generator.render(*after, position, true, out.data(), 1000, &fade), std::size_t(1000));
    QCOMPARE(fade.done, 220);
    const QByteArray got(reinterpret_cast<const char*>(out.data()), 4000);
    // After the fade: the new sound itself, at the same frames.
    QCOMPARE(got.mid(220 * 4), newFile.mid((20000 + 220) * 4, 780 * 4));
    const auto mixed = samplesOf(got, 16, 2);
    const auto oldSamples = samplesOf(oldFile.mid(20000 * 4, 4000), 16, 2);
    const auto newSamples = samplesOf(newFile.mid(20000 * 4, 4000), 16, 2);
    QVERIFY(mixed.front() != newSamples.front()); // the first frame is mostly the old sound
    const int ownSteps = std::max(largestStep(oldSamples, 0, 221), largestStep(newSamples, 0, 221));
    QVERIFY2(largestStep(mixed, 0, 221) <= ownSteps + 1,
             qPrintable(QString("%1 against %2").arg(largestStep(mixed, 0, 221)).arg(ownSteps)));
}

// The audio thread reads the newest description while the window publishes thousands: it
// never sees one freed (the sanitizer build would report it), and the window keeps only a few.
void TestPreview::handoverUnderLoad() {
    struct Description {
        int value;
        int check; // value * 3, while alive
    };
    Handover<Description> handover;
    handover.publish(std::make_unique<const Description>(Description{0, 0}));
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        const Description* previous = nullptr;
        while (!done.load()) {
            const Description* now = handover.acquire(0);
            if (now->check != now->value * 3)
                ++bad;
            // A fade holds the previous one in the second slot for a while.
            if (previous != nullptr && previous != now && previous->check != previous->value * 3)
                ++bad;
            handover.hold(1, now);
            previous = now;
            ++reads;
        }
        handover.release(0);
        handover.release(1);
    });
    for (int k = 1; k <= 20000; ++k)
        handover.publish(std::make_unique<const Description>(Description{k, 3 * k}));
    while (reads.load() < 1000)
        std::this_thread::yield();
    done = true;
    reader.join();
    handover.reclaim();
    QCOMPARE(bad.load(), 0);
    QCOMPARE(handover.kept(), std::size_t(1));
    QCOMPARE(handover.acquire(0)->value, 20000);
}

void TestPreview::handoverScanMeetsTheMoves_data() {
    QTest::addColumn<int>("afterSlot");
    for (int k = 0; k < 3; ++k)
        QTest::addRow("the audio side moves after slot %d is read", k) << k;
}

// The window's scan of the hold slots, with the audio side's moves of a fading sound forced
// between its reads, in the order the player makes them: the sound heard is held as the
// previous one, the newest taken, the previous one held as fading and let go of. At no point
// of the scan may the fading sound be freed.
void TestPreview::handoverScanMeetsTheMoves() {
    QFETCH(int, afterSlot);
    struct Description {
        int* alive;
        explicit Description(int* count) : alive(count) { ++*alive; }
        ~Description() { --*alive; }
    };
    int alive = 0;
    Handover<Description, 3> handover;
    handover.publish(std::make_unique<const Description>(&alive));
    const Description* heard = handover.acquire(PreviewPlayer::kCurrent);
    handover.publish(std::make_unique<const Description>(&alive)); // an edit
    QCOMPARE(alive, 2);
    // The audio side's next block begins: what was heard is held while the newest is taken.
    handover.hold(PreviewPlayer::kPrevious, heard);
    const Description* newest = handover.acquire(PreviewPlayer::kCurrent);
    QVERIFY(newest != heard);
    // The window scans while the audio side starts the fade from what was heard.
    handover.reclaim([&](std::size_t k) {
        if (int(k) == afterSlot) {
            handover.hold(PreviewPlayer::kFading, heard);
            handover.release(PreviewPlayer::kPrevious);
        }
    });
    QCOMPARE(alive, 2); // the fading sound is still there, and read below
    QVERIFY(heard->alive == &alive);
    handover.release(PreviewPlayer::kFading);
    handover.reclaim();
    QCOMPARE(alive, 1);
}

// Every edit is heard from the next block on, at the playhead's time; a shorter sound starts
// again from its beginning; a sound of another format is silence until its stream is opened.
void TestPreview::playerFollowsEdits() {
    const EnvelopeNodes nodes = rampNodes(16);
    SampleSettings first = settingsOf(16, 1, 44100, 2);
    SampleSettings second = first;
    second.Harmonics[0] = {660, 40, 0, 1};
    const QByteArray secondFile = startSamples(second, nodes);
    const PreviewFormat format{44100, 1, 16};
    PreviewPlayer player;
    std::vector<std::uint8_t> out(2 * 3000);
    QVERIFY(!player.fill(out.data(), 3000, format)); // nothing published yet
    player.publish(make_preview_sound(first, nodes));
    QVERIFY(player.fill(out.data(), 3000, format));
    QCOMPARE(player.position(), 3000);
    player.publish(make_preview_sound(second, nodes));
    QVERIFY(player.fill(out.data(), 3000, format));
    QCOMPARE(player.position(), 6000);
    const int fade = 44100 * PreviewPlayer::kFadeMs / 1000;
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()) + 2 * fade, 2 * (3000 - fade)),
             secondFile.mid(2 * (3000 + fade), 2 * (3000 - fade)));
    QCOMPARE(player.node(), 6000 * 441 / (secondFile.size() / 2)); // frames of 2 bytes

    // One second instead of two, with the playhead at 1.5 s: from the start again.
    SampleSettings shorter = second;
    shorter.Duration = 1;
    const QByteArray shorterFile = startSamples(shorter, nodes);
    std::vector<std::uint8_t> skip(2 * 60000);
    QVERIFY(player.fill(skip.data(), 60000, format));
    QCOMPARE(player.position(), 66000);
    player.publish(make_preview_sound(shorter, nodes));
    QVERIFY(player.fill(out.data(), 3000, format));
    QCOMPARE(player.position(), 3000);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()) + 2 * fade, 2 * (3000 - fade)),
             shorterFile.mid(2 * fade, 2 * (3000 - fade)));

    // Stereo: the mono stream plays silence; a stereo stream plays it.
    player.publish(make_preview_sound(settingsOf(16, 2, 44100, 1), nodes));
    QVERIFY(!player.fill(out.data(), 3000, format));
    QVERIFY(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; }));
    std::vector<std::uint8_t> stereo(4 * 1000);
    QVERIFY(player.fill(stereo.data(), 1000, {44100, 2, 16}));
    QVERIFY(std::any_of(stereo.begin(), stereo.end(), [](std::uint8_t b) { return b != 0; }));
}

// The audio thread fills blocks while the window publishes, seeks, switches the loop and reads
// the scope: every block after the first is sound, and the last sound published is the one
// heard at the end (the thread-sanitised build checks the rest).
void TestPreview::playerUnderLoad() {
    const EnvelopeNodes nodes = rampNodes(16);
    const PreviewFormat format{22050, 2, 16};
    PreviewPlayer player;
    player.publish(make_preview_sound(settingsOf(16, 2, 22050, 1), nodes));
    std::atomic<bool> done{false};
    std::atomic<int> silent{0};
    std::thread audio([&] {
        std::vector<std::uint8_t> block(256 * 4);
        while (!done.load())
            if (!player.fill(block.data(), 256, format))
                ++silent;
    });
    SampleSettings s = settingsOf(16, 2, 22050, 1);
    for (int k = 0; k < 300; ++k) {
        s.Harmonics[0].Amplitude = k % 100;
        s.Duration = 1 + k % 2;
        player.publish(make_preview_sound(s, nodes));
        if (k % 7 == 0)
            player.seek(k * 100);
        player.setLooping(k % 11 != 0);
        const std::int64_t written = player.tap().written();
        QVERIFY(player.tap().trace(written, 500, 0.1, 0).size() <= 500);
        QVERIFY(player.tap().peakPercent(written, 1000) <= 100);
        QVERIFY(player.node() >= 0 && player.node() < kPictureColumns);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    player.setLooping(true);
    const std::int64_t before = player.tap().written();
    while (player.tap().written() < before + 30000)
        std::this_thread::yield();
    done = true;
    audio.join();
    QCOMPARE(silent.load(), 0);
    // Heard from here on: the last sound, from the playhead.
    std::vector<std::uint8_t> out(4 * 1000);
    const std::int64_t at = player.position();
    QVERIFY(player.fill(out.data(), 1000, format));
    const QByteArray last = startSamples(s, nodes).repeated(2); // the loop goes on
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), 4000),
             last.mid(static_cast<qsizetype>(4 * at), 4000));
}

// What was written but not yet heard is written again from the sound's frame that was there:
// a change or a seek begins at once, not after the buffer.
void TestPreview::unwriteReplacesWhatWasWritten() {
    const EnvelopeNodes nodes = rampNodes(16);
    SampleSettings second = settingsOf(16, 1, 44100, 1);
    second.Harmonics[0] = {660, 40, 0, 1};
    const QByteArray secondFile = startSamples(second, nodes);
    const PreviewFormat format{44100, 1, 16};
    PreviewPlayer player;
    player.publish(make_preview_sound(settingsOf(16, 1, 44100, 1), nodes));
    std::vector<std::uint8_t> out(2 * 3000);
    QVERIFY(!player.unwrite(10)); // nothing written yet
    QVERIFY(player.fill(out.data(), 3000, format));
    player.publish(make_preview_sound(second, nodes));
    QVERIFY(player.unwrite(1000));
    QCOMPARE(player.tap().written(), 2000);
    QVERIFY(player.fill(out.data(), 1000, format));
    QCOMPARE(player.position(), 3000);
    QCOMPARE(player.tap().written(), 3000);
    const int fade = 44100 * PreviewPlayer::kFadeMs / 1000;
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()) + 2 * fade, 2 * (1000 - fade)),
             secondFile.mid(2 * (2000 + fade), 2 * (1000 - fade)));
    // A seek is taken back to the same place: the sound from its start at once.
    player.seek(0);
    QVERIFY(player.unwrite(500));
    QVERIFY(player.fill(out.data(), 500, format));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), 1000), secondFile.left(1000));
    QCOMPARE(player.tap().written(), 3000);
    // A seek the audio thread took up before the frames were taken back is kept.
    player.seek(0);
    QVERIFY(player.fill(out.data(), 300, format));
    QVERIFY(player.unwrite(400));
    QVERIFY(player.fill(out.data(), 500, format));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), 1000), secondFile.left(1000));
    // Nothing, or more than is kept, cannot be taken back.
    QVERIFY(!player.unwrite(0));
    QVERIFY(!player.unwrite(static_cast<std::int64_t>(PreviewTap::kFrames)));
}

void TestPreview::playerOnceAndSeek() {
    const EnvelopeNodes nodes = rampNodes(8);
    const SampleSettings s = settingsOf(8, 1, 11025, 1);
    const QByteArray file = startSamples(s, nodes);
    const PreviewFormat format{11025, 1, 8};
    PreviewPlayer player;
    player.publish(make_preview_sound(s, nodes));
    player.setLooping(false);
    player.seek(file.size() - 500);
    std::vector<std::uint8_t> out(1000);
    QVERIFY(player.fill(out.data(), 1000, format));
    QVERIFY(player.finished());
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), 500), file.right(500));
    QVERIFY(std::all_of(out.begin() + 500, out.end(), [](std::uint8_t b) { return b == 128; }));
    player.seek(0);
    QVERIFY(player.fill(out.data(), 1000, format));
    QVERIFY(!player.finished());
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(out.data()), 1000), file.left(1000));
}

void TestPreview::scopeTap_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("phase");
    QTest::newRow("16-bit mono") << 16 << 1 << 44100 << 0;
    QTest::newRow("16-bit stereo, 90 degrees") << 16 << 2 << 44100 << 90;
    QTest::newRow("8-bit mono") << 8 << 1 << 8000 << 0;
}

// The scope's frames: a trace that begins where the lowest row begins a period and stands
// still while the sound stays, and the peak of what was written.
void TestPreview::scopeTap() {
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, phase);
    SampleSettings s = settingsOf(bits, channels, rate, 1);
    s.HarmonicCount = 2;
    s.Harmonics[0] = {300, 30, phase, 1};
    s.Harmonics[1] = {100, 20, phase, 1}; // the lowest row: 100 Hz, a whole number of frames
    EnvelopeNodes nodes;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, static_cast<std::int16_t>(bits == 8 ? 127 : 32767));
    const std::vector<int> file = samplesOf(startSamples(s, nodes), bits, channels);
    auto sound = make_preview_sound(s, nodes);
    const TermRow lowest = sound->rows[1];
    PreviewPlayer player;
    player.publish(std::move(sound));
    const PreviewFormat format{rate, channels, bits};
    std::vector<std::uint8_t> out(PreviewGenerator::kMaxFrames * 4);
    std::int64_t written = 0;
    std::vector<std::vector<std::int16_t>> traces;
    for (int k = 0; k < 12; ++k) {
        const auto n = static_cast<std::size_t>(100 + k * 53); // within one pass
        QVERIFY(player.fill(out.data(), n, format));
        written += static_cast<std::int64_t>(n);
        QCOMPARE(player.tap().written(), written);
        if (written >= 4 * rate / 100 + 50) // four periods: three shown, one to find the start
            traces.push_back(
                player.tap().trace(written - 50, 3 * rate / 100, lowest.step, lowest.phase));
    }
    QVERIFY(traces.size() >= 3);
    // The trace starts on the file's frame where the 100 Hz row's angle passes a whole turn.
    const int period = rate / 100;
    int start = 0;
    while (std::floor((lowest.step * (start + 1) + lowest.phase) / (2 * M_PI)) ==
           std::floor((lowest.step * start + lowest.phase) / (2 * M_PI)))
        ++start;
    const int unit = bits == 8 ? 256 : 1;
    for (const auto& trace : traces) {
        QCOMPARE(trace.size(), std::size_t(3 * period));
        bool found = false;
        for (auto at = static_cast<std::size_t>(start); !found && at + trace.size() <= file.size();
             at += static_cast<std::size_t>(period))
            found = std::equal(trace.begin(), trace.end(), file.begin() + static_cast<long>(at),
                               [unit](std::int16_t t, int f) { return t == f * unit; });
        QVERIFY(found);
    }
    // Rows of 30 % and 20 % peak together at most at 50 % of full scale, and come near it.
    const int peak = player.tap().peakPercent(written, static_cast<std::size_t>(rate / 10));
    QVERIFY2(peak >= 40 && peak <= 51, qPrintable(QString::number(peak)));
    // With nothing to play, silence is kept.
    player.publish(
        make_preview_sound(settingsOf(bits, channels, rate == 8000 ? 11025 : 8000, 1), nodes));
    QVERIFY(!player.fill(out.data(), 2000, format));
    QCOMPARE(player.tap().peakPercent(player.tap().written(), 2000), 0);
}

QTEST_GUILESS_MAIN(TestPreview)
#include "test_preview.moc"

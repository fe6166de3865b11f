#include "synth/instrument/instrument_engine.h"

#include "rewinding_stream.h"
#include "start_samples.h"

#include <QtTest>
#include <atomic>
#include <functional>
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

EnvelopeNodes fullNodes() {
    EnvelopeNodes nodes;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, 32767);
    return nodes;
}

// A 441 Hz tone at half of full scale, or its inverse, for 2 s at 44100 Hz mono.
SampleSettings tone(bool inverse) {
    SampleSettings s = settingsOf(16, 1, 44100, 2);
    s.HarmonicCount = 1;
    s.Harmonics[0] = {441, 50, inverse ? 180 : 0, 1};
    return s;
}

std::unique_ptr<const PreviewSound> soundOf(const SampleSettings& s, const EnvelopeNodes& nodes) {
    return make_preview_sound(s, nodes);
}

// The signed samples of the first channel of sample bytes.
std::vector<int> samplesOf(const QByteArray& bytes, int bits, int channels) {
    std::vector<int> samples;
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const int step = channels * bits / 8;
    for (qsizetype at = 0; at + step <= bytes.size(); at += step)
        samples.push_back(bits == 8 ? b[at] - 128
                                    : static_cast<std::int16_t>(b[at] | b[at + 1] << 8));
    return samples;
}

int largestStep(const std::vector<int>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    int largest = 0;
    for (std::size_t i = from + 1; i < std::min(to, samples.size()); ++i)
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    return largest;
}

AudioFormat formatOf(const SampleSettings& s) {
    return {s.SampleRate, s.Channels, s.BitsPerSample};
}

// An engine and the stream it plays into, the sound of `s` over `nodes` published.
struct Played {
    Played(const SampleSettings& s, const EnvelopeNodes& nodes, bool rewinds = true,
           int bufferMs = 50)
        : stream(engine, formatOf(s), rewinds, bufferMs) {
        auto sound = soundOf(s, nodes);
        QVERIFY(engine.publish(sound));
    }
    InstrumentEngine engine;
    RewindingStream stream;
};

} // namespace

class TestInstrument : public QObject {
    Q_OBJECT
private slots:
    void aPassIsTheFile_data();
    void aPassIsTheFile();
    void transposition();
    void refusedSettingsMakeNothing();
    void changesNeverClick_data();
    void changesNeverClick();
    void seekIsTakenUpOnce();
    void voicesAddUp();
    void voicesPastTheMost();
    void notesFromOutside();
    void timedEventsLandOnTheirFrame_data();
    void timedEventsLandOnTheirFrame();
    void bendMovesThePitch();
    void onceEndsTheVoice();
    void queueFullKeepsTheSound();
    void engineUnderLoad();
    void scopeTap_data();
    void scopeTap();
};

void TestInstrument::aPassIsTheFile_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("rewinds");
    QTest::newRow("16-bit mono") << 16 << 1 << 44100 << true;
    QTest::newRow("16-bit stereo") << 16 << 2 << 48000 << false;
    QTest::newRow("8-bit stereo") << 8 << 2 << 11025 << true;
}

// One voice at full velocity: after its fade-in, every pass of the loop is Start's file.
void TestInstrument::aPassIsTheFile() {
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(bool, rewinds);
    const SampleSettings s = settingsOf(bits, channels, rate, 1);
    const EnvelopeNodes nodes = rampNodes(bits);
    const QByteArray file = startSamples(s, nodes);
    Played played(s, nodes, rewinds);
    auto& [engine, stream] = played;
    QVERIFY(engine.post(InstrumentEvent::noteOn(1, 0)));
    stream.wake();
    stream.play(3100);
    const QByteArray heard = stream.heard();
    const qsizetype start = heard.indexOf(file.left(64), file.size() / 2);
    // The voice began at once (a rewound device) or after the buffer (one that does not).
    QVERIFY2(start >= 0 &&
                 start <= (rewinds ? 10 : 60) * rate / 1000 * channels * bits / 8 + file.size(),
             qPrintable(QString::number(start)));
    QCOMPARE(heard.mid(start, file.size()), file);
    QCOMPARE(heard.mid(start + file.size(), file.size()), file);
}

void TestInstrument::transposition() {
    const SampleSettings s = settingsOf(16, 1, 22050, 1);
    const EnvelopeNodes nodes = rampNodes(16);
    const auto sound = soundOf(s, nodes);
    // An octave up is the sound with every row at twice its frequency...
    SampleSettings doubled = s;
    for (Harmonic& h : doubled.Harmonics)
        h.Frequency *= 2;
    QCOMPARE(sound->rows(12).size(), std::size_t(3));
    QCOMPARE(sound->rows(12)[0].step, make_preview_sound(doubled, nodes)->rows(0)[0].step);
    // ...and two octaves up the 3000 Hz row reaches 12000 Hz, above half of 22050 Hz: silent.
    QCOMPARE(sound->rows(24).size(), std::size_t(2));
    // Played: a pass at +12 is the doubled sound's file, but for the cross-fades that join
    // its loop.
    Played played(s, nodes);
    auto& [engine, stream] = played;
    QVERIFY(engine.post(InstrumentEvent::noteOn(1, 12)));
    stream.wake();
    stream.play(2100);
    const QByteArray file = startSamples(doubled, nodes);
    const qsizetype fade = 22050 * InstrumentEngine::kFadeMs / 1000 * 2;
    QVERIFY(stream.heard().contains(file.mid(fade, file.size() - 2 * fade)));
}

void TestInstrument::refusedSettingsMakeNothing() {
    PlanRefusal refusal{};
    QVERIFY(make_preview_sound(settingsOf(12, 1, 44100, 1), rampNodes(16), &refusal) == nullptr);
    QCOMPARE(refusal, (PlanRefusal{PlanRefusal::Reason::Bits, 12}));
}

void TestInstrument::changesNeverClick_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("bufferMs");
    // Every 10 ms for 3 s, against a tone and its inverse.
    QTest::newRow("edits") << "edit" << 50;
    QTest::newRow("two edits at once") << "edit2" << 50;
    QTest::newRow("an edit taken up before the rewind") << "early" << 50;
    QTest::newRow("seeks") << "seek" << 50;
    QTest::newRow("a stroke's seek and its edit") << "seekedit" << 50;
    QTest::newRow("notes replacing notes") << "note" << 50;
    QTest::newRow("stops and starts") << "stop" << 50;
    QTest::newRow("bends from outside, timed") << "bend" << 50;
    QTest::newRow("edits, a short buffer") << "edit" << 8;
}

// Whatever the window posts, and whenever the audio side takes it up, what is heard joins
// with no step beyond a fade's: the tone's own largest step plus its swing over the fade.
void TestInstrument::changesNeverClick() {
    QFETCH(QString, what);
    QFETCH(int, bufferMs);
    const EnvelopeNodes nodes = fullNodes();
    InstrumentEngine engine;
    RewindingStream stream(engine, formatOf(tone(false)), true, bufferMs);
    // Bends move the tone off its phase at the loop's join, where this envelope drops from
    // full to nothing: a tone that lasts the whole run.
    SampleSettings firstTone = tone(false);
    firstTone.Duration = what == "bend" ? 4 : firstTone.Duration;
    auto first = soundOf(firstTone, nodes);
    QVERIFY(engine.publish(first));
    // Bends move the notes of their own source.
    QVERIFY(what == "bend" ? engine.postFromOutside(0, InstrumentEvent::noteOn(0, 0))
                           : engine.post(InstrumentEvent::noteOn(0, 0)));
    stream.wake();
    stream.play(20);
    int key = 0;
    for (int k = 1; k <= 300; ++k) {
        const bool inverse = k % 2 == 1;
        auto sound = soundOf(tone(inverse), nodes);
        if (what == "edit" || what == "seekedit") {
            if (what == "seekedit")
                QVERIFY(engine.post(InstrumentEvent::seek((k * 7919) % 88000)));
            QVERIFY(engine.publish(sound));
        } else if (what == "edit2") {
            auto other = soundOf(tone(!inverse), nodes);
            QVERIFY(engine.publish(other));
            QVERIFY(engine.publish(sound));
        } else if (what == "early") {
            // The audio side asks for frames (and takes the change up after them) before the
            // wake's rewind comes.
            QVERIFY(engine.publish(sound));
            stream.play(1);
        } else if (what == "seek") {
            QVERIFY(engine.post(InstrumentEvent::seek((k * 7919) % 88000)));
        } else if (what == "note") {
            QVERIFY(engine.publish(sound));
            QVERIFY(engine.post(InstrumentEvent::noteOff(key)));
            QVERIFY(engine.post(InstrumentEvent::noteOn(++key, 0)));
        } else if (what == "stop") {
            QVERIFY(engine.post(k % 2 == 1 ? InstrumentEvent::stop()
                                           : InstrumentEvent::noteOn(++key, 0)));
        } else if (what == "bend") {
            const float semitones = k % 2 == 1 ? 2.0F : -2.0F;
            QVERIFY(engine.postFromOutside(
                0, InstrumentEvent::bent(semitones).at(stream.nowUs() + (k % 3) * 3000)));
        }
        stream.wake();
        stream.play(10);
        engine.collect();
    }
    const std::vector<int> heard = samplesOf(stream.heard(), 16, 1);
    const int amplitude = 16384; // 50 % of full scale
    const double highest = 441 * (what == "bend" ? std::exp2(2 / 12.0) : 1);
    const int own = static_cast<int>(std::ceil(amplitude * 2 * M_PI * highest / 44100));
    const int fadeFrames = 44100 * InstrumentEngine::kFadeMs / 1000;
    const int bound = own + 2 * amplitude / fadeFrames + 2;
    QVERIFY2(largestStep(heard) <= bound,
             qPrintable(QString("%1 > %2").arg(largestStep(heard)).arg(bound)));
    // And it did sound: the changes are heard, not swallowed.
    QVERIFY(*std::max_element(heard.begin(), heard.end()) > amplitude / 2);
}

// A stroke's seek is taken up once: the edits after it go on from where it went.
void TestInstrument::seekIsTakenUpOnce() {
    const EnvelopeNodes nodes = fullNodes();
    Played played(tone(false), nodes);
    auto& [engine, stream] = played;
    QVERIFY(engine.post(InstrumentEvent::noteOn(0, 0)));
    stream.wake();
    stream.play(100);
    QVERIFY(engine.post(InstrumentEvent::seek(50000)));
    stream.wake();
    const std::int64_t seekPlayed = stream.played();
    for (int k = 0; k < 10; ++k) {
        stream.play(5);
        auto sound = soundOf(tone(k % 2 == 0), nodes);
        QVERIFY(engine.publish(sound));
        stream.wake();
    }
    stream.play(5);
    // The newest voice's playhead is at the seek plus what played since, give or take the
    // buffer ahead: never back at the seek's frame.
    const std::int64_t since = stream.played() - seekPlayed;
    QVERIFY2(engine.position() >= 50000 + since - 300 &&
                 engine.position() <= 50000 + since + 44100 / 20 + 300,
             qPrintable(QString("%1, %2 played since").arg(engine.position()).arg(since)));
}

// Two keys held: the two notes' samples added; one released: the other alone, exactly.
void TestInstrument::voicesAddUp() {
    SampleSettings s = settingsOf(16, 1, 22050, 1);
    const EnvelopeNodes nodes = rampNodes(16);
    Played played(s, nodes);
    auto& [engine, stream] = played;
    QVERIFY(engine.post(InstrumentEvent::noteOn(1, 0)));
    QVERIFY(engine.post(InstrumentEvent::noteOn(2, 0)));
    stream.wake();
    stream.play(1500);
    const std::vector<int> file = samplesOf(startSamples(s, nodes), 16, 1);
    const std::vector<int> both = samplesOf(stream.heard(), 16, 1);
    // After the fade-in: each frame twice the file's, clipped to full scale.
    for (std::size_t f = 2000; f < 20000; ++f) {
        const double want = std::clamp(file[f] * 2.0, -32768.0, 32767.0);
        QVERIFY2(std::abs(both[f] - want) <= 1,
                 qPrintable(QString("frame %1: %2, not %3").arg(f).arg(both[f]).arg(want)));
    }
    QVERIFY(engine.takeOverflow()); // twice 65 % of full scale at the ramp's top: clipped
    QCOMPARE(engine.voices(), 2);
    QVERIFY(engine.post(InstrumentEvent::noteOff(2)));
    stream.wake();
    stream.play(1500);
    QCOMPARE(engine.voices(), 1);
    const QByteArray heard = stream.heard();
    const QByteArray tail = heard.right(2 * 11025);
    QVERIFY(startSamples(s, nodes).repeated(2).contains(tail));
}

// A second thread's notes (a MIDI input's) play voices beside the window's, taken up as the
// window's are; it cannot post sounds or seeks.
void TestInstrument::notesFromOutside() {
    SampleSettings s = settingsOf(16, 1, 22050, 1);
    const EnvelopeNodes nodes = rampNodes(16);
    Played played(s, nodes);
    auto& [engine, stream] = played;
    QVERIFY(engine.post(InstrumentEvent::noteOn(1, 0)));
    stream.wake();
    stream.play(500);
    QVERIFY(!engine.postFromOutside(0, InstrumentEvent::seek(0)));
    bool posted = false;
    std::thread outside(
        [&] { posted = engine.postFromOutside(3, InstrumentEvent::noteOn(1060, 12, 0.5F)); });
    outside.join();
    QVERIFY(posted);
    QVERIFY(engine.wantsRewind());
    stream.wake();
    stream.play(500);
    QCOMPARE(engine.voices(), 2);
    // A keyboard's all-notes-off ends its own notes only, not the window's key.
    QVERIFY(engine.postFromOutside(3, InstrumentEvent::notesOff(1000, 1127)));
    stream.wake();
    stream.play(1500);
    QCOMPARE(engine.voices(), 1);
}

void TestInstrument::timedEventsLandOnTheirFrame_data() {
    QTest::addColumn<int>("onMs");
    QTest::addColumn<int>("offMs");
    QTest::addColumn<int>("earliestMs"); // where the note may begin, from the wake's frame
    QTest::addColumn<int>("latestMs");
    // The stream rewinds to 4 ms after the frame being played, at a block's start.
    QTest::newRow("due later, in one wake with its end") << 21 << 45 << 21 << 21;
    QTest::newRow("due already") << -5 << 30 << 4 << 6;
    QTest::newRow("due too far ahead, never ended") << 10'000 << -1 << 4 << 4 + 100 + 2;
}

// A note from outside due at a later moment begins on the frame heard then, and ends on its
// own; one due already is heard as soon as can be, one due absurdly late within a wait's
// longest.
void TestInstrument::timedEventsLandOnTheirFrame() {
    QFETCH(int, onMs);
    QFETCH(int, offMs);
    QFETCH(int, earliestMs);
    QFETCH(int, latestMs);
    const int rate = 44100;
    Played played(tone(false), fullNodes());
    auto& [engine, stream] = played;
    stream.wake();
    stream.play(300);
    const std::int64_t woke = stream.played();
    const std::int64_t at = stream.nowUs();
    QVERIFY(engine.postFromOutside(2, InstrumentEvent::noteOn(1060, 0).at(at + onMs * 1000)));
    if (offMs >= 0)
        QVERIFY(engine.postFromOutside(2, InstrumentEvent::noteOff(1060).at(at + offMs * 1000)));
    stream.wake();
    stream.play(500);
    const auto nonzero = [](int v) { return v != 0; };
    const std::vector<int> heard = samplesOf(stream.heard(), 16, 1);
    const auto first = std::find_if(heard.begin(), heard.end(), nonzero);
    QVERIFY(first != heard.end());
    // The tone's own first frames, faded in, round to silence.
    const std::vector<int> file = samplesOf(startSamples(tone(false), fullNodes()), 16, 1);
    const int fadeFrames = rate * InstrumentEngine::kFadeMs / 1000;
    std::int64_t lead = 0;
    while (std::nearbyint(file[static_cast<std::size_t>(lead)] * static_cast<double>(lead + 1) /
                          fadeFrames) == 0)
        ++lead;
    const std::int64_t began = (first - heard.begin()) - lead - woke;
    QVERIFY2(began >= std::int64_t{earliestMs} * rate / 1000 &&
                 began <= std::int64_t{latestMs} * rate / 1000,
             qPrintable(QString("began %1 frames after the wake").arg(began)));
    if (offMs < 0)
        return;
    // Its end fades out from the frame due, and the rest is silence.
    const std::int64_t ended =
        woke + std::int64_t{offMs} * rate / 1000 + rate * InstrumentEngine::kFadeMs / 1000;
    const std::int64_t heardTo =
        std::find_if(heard.rbegin(), heard.rend(), nonzero).base() - heard.begin();
    QVERIFY2(std::abs(heardTo - ended) <= 2,
             qPrintable(QString("heard to %1, not %2").arg(heardTo).arg(ended)));
}

// A bend moves every voice's pitch without a jump, across the loop's join too; once it is
// back, a new note is the file's sound again.
void TestInstrument::bendMovesThePitch() {
    SampleSettings s = tone(false);
    s.Duration = 3;
    const EnvelopeNodes nodes = fullNodes();
    Played played(s, nodes);
    auto& [engine, stream] = played;
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOn(1, 0)));
    stream.wake();
    stream.play(200);
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::bent(2)));
    stream.wake();
    stream.play(600);
    const std::int64_t bentFrom = stream.played() - 44100 / 2;
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::bent(0)));
    stream.wake();
    stream.play(2500);
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOff(1)));
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOn(2, 0)));
    stream.wake();
    stream.play(2500);
    const std::vector<int> heard = samplesOf(stream.heard(), 16, 1);
    // Half a second while bent: a tone two semitones up, within a cycle.
    int rises = 0;
    for (auto f = static_cast<std::size_t>(bentFrom);
         f < static_cast<std::size_t>(bentFrom) + 22050; ++f)
        rises += heard[f - 1] < 0 && heard[f] >= 0 ? 1 : 0;
    const double want = 441 * std::exp2(2 / 12.0) / 2;
    QVERIFY2(std::abs(rises - want) <= 1,
             qPrintable(QString("%1 cycles, not %2").arg(rises).arg(want)));
    const int bound =
        static_cast<int>(std::ceil(16384 * 2 * M_PI * 441 * std::exp2(2 / 12.0) / 44100)) + 1;
    // Up to the loop's join, where this envelope drops from full to nothing.
    const int largest = largestStep(heard, 0, 3 * 44100);
    QVERIFY2(largest <= bound, qPrintable(QString::number(largest)));
    const QByteArray file = startSamples(s, nodes);
    QVERIFY(file.repeated(2).contains(stream.heard().right(file.size() / 2)));
}

// A 17th note takes the oldest voice, faded; no more than 16 ever sound.
void TestInstrument::voicesPastTheMost() {
    SampleSettings s = settingsOf(16, 1, 22050, 1);
    for (Harmonic& h : s.Harmonics)
        h.Amplitude = 1;
    Played played(s, rampNodes(16));
    auto& [engine, stream] = played;
    for (int key = 0; key < 20; ++key)
        QVERIFY(engine.post(InstrumentEvent::noteOn(key, key % 12)));
    stream.wake();
    stream.play(100);
    QCOMPARE(engine.voices(), 16);
    // The oldest went: releasing key 0 changes nothing, releasing key 19 does.
    QVERIFY(engine.post(InstrumentEvent::noteOff(0)));
    stream.wake();
    stream.play(100);
    QCOMPARE(engine.voices(), 16);
    QVERIFY(engine.post(InstrumentEvent::noteOff(19)));
    stream.wake();
    stream.play(100);
    QCOMPARE(engine.voices(), 15);
    QVERIFY(engine.post(InstrumentEvent::stop()));
    stream.wake();
    stream.play(100);
    QCOMPARE(engine.voices(), 0);
}

// Without the loop a voice plays the sound once, then silence.
void TestInstrument::onceEndsTheVoice() {
    const SampleSettings s = settingsOf(8, 1, 11025, 1);
    const EnvelopeNodes nodes = rampNodes(8);
    Played played(s, nodes);
    auto& [engine, stream] = played;
    QVERIFY(engine.post(InstrumentEvent::loop(false)));
    QVERIFY(engine.post(InstrumentEvent::noteOn(1, 0)));
    stream.wake();
    stream.play(1500);
    QCOMPARE(engine.voices(), 0);
    const QByteArray heard = stream.heard();
    const QByteArray file = startSamples(s, nodes);
    const qsizetype start = heard.indexOf(file.mid(1000, 64)) - 1000;
    QVERIFY(start >= 0);
    QCOMPARE(heard.mid(start + 100, file.size() - 100), file.mid(100)); // after the fade-in
    const QByteArray after = heard.mid(start + file.size());
    QVERIFY(!after.isEmpty());
    QCOMPARE(after, QByteArray(after.size(), static_cast<char>(128)));
}

// A full queue refuses, leaving the description with the window.
void TestInstrument::queueFullKeepsTheSound() {
    InstrumentEngine engine;
    int posted = 0;
    while (engine.post(InstrumentEvent::seek(posted)))
        ++posted;
    QVERIFY(posted > 100);
    auto sound = soundOf(settingsOf(16, 1, 8000, 1), rampNodes(16));
    QVERIFY(!engine.publish(sound));
    QVERIFY(sound != nullptr);
    QVERIFY(!engine.post(InstrumentEvent::soundOf(sound.get()))); // only through publish
}

// The audio side renders and rewinds while the window posts thousands of sounds and frees
// what comes back: the sanitizers' builds see every description freed once, none while read.
void TestInstrument::engineUnderLoad() {
    const EnvelopeNodes nodes = rampNodes(16);
    SampleSettings s = settingsOf(16, 2, 22050, 1);
    InstrumentEngine engine;
    engine.begin({22050, 2, 16}, true);
    std::atomic<bool> done{false};
    std::atomic<std::int64_t> rendered{0};
    std::thread audio([&] {
        std::vector<std::uint8_t> block(256 * 4);
        for (int k = 0; !done.load(); ++k) {
            if (engine.wantsRewind())
                engine.rewind(k % 3 == 0 ? 0 : 700, {});
            engine.render(block.data(), 256);
            rendered += 256;
        }
    });
    // A MIDI input's thread plays notes all the while.
    std::thread outside([&] {
        for (int k = 0; !done.load(); ++k) {
            engine.postFromOutside(1, k % 2 == 0 ? InstrumentEvent::noteOn(1000 + k % 7, k % 5)
                                                 : InstrumentEvent::noteOff(1000 + (k - 1) % 7));
            std::this_thread::yield();
        }
    });
    for (int k = 0; k < 2000; ++k) {
        s.Harmonics[0].Amplitude = k % 100;
        s.Duration = 1 + k % 2;
        auto sound = soundOf(s, nodes);
        while (!engine.publish(sound))
            engine.collect();
        if (k % 7 == 0)
            QVERIFY(engine.post(InstrumentEvent::seek(k * 100)));
        if (k % 13 == 0)
            QVERIFY(engine.post(InstrumentEvent::noteOn(k % 5, k % 12)));
        engine.collect();
        QVERIFY(engine.node() >= 0 && engine.node() < kPictureColumns);
        const std::int64_t written = engine.tap().written();
        QVERIFY(engine.tap().peakPercent(written, 1000) <= 100);
    }
    const std::int64_t before = rendered.load();
    while (rendered.load() < before + 22050 * 2) // longer than a rewind can reach
        std::this_thread::yield();
    done = true;
    audio.join();
    outside.join();
    engine.collect();
    QVERIFY(engine.voices() >= 1);
}

void TestInstrument::scopeTap_data() {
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
void TestInstrument::scopeTap() {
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
    auto sound = soundOf(s, nodes);
    const TermRow lowest = sound->rows(0)[1];
    InstrumentEngine engine;
    engine.begin(formatOf(s), false);
    QVERIFY(engine.publish(sound));
    QVERIFY(engine.post(InstrumentEvent::noteOn(1, 0)));
    std::vector<std::uint8_t> out(4096 * 4);
    std::int64_t written = 0;
    std::vector<std::vector<std::int16_t>> traces;
    for (int k = 0; k < 14; ++k) {
        const auto n = static_cast<std::size_t>(100 + k * 53); // within one pass
        engine.render(out.data(), n);
        written += static_cast<std::int64_t>(n);
        QCOMPARE(engine.tap().written(), written);
        // Past the fade-in, four periods: three shown, one to find the start.
        if (written >= 4 * rate / 100 + 50 + rate / 100)
            traces.push_back(
                engine.tap().trace(written - 50, 3 * rate / 100, lowest.step, lowest.phase));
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
    const int peak = engine.tap().peakPercent(written, static_cast<std::size_t>(rate / 10));
    QVERIFY2(peak >= 40 && peak <= 51, qPrintable(QString::number(peak)));
    // A sound of another format than the stream's is not played: silence is kept.
    auto other = soundOf(settingsOf(bits, channels, rate == 8000 ? 11025 : 8000, 1), nodes);
    QVERIFY(engine.publish(other));
    engine.render(out.data(), 2000);
    engine.render(out.data(), 2000);
    QCOMPARE(engine.tap().peakPercent(engine.tap().written(), 1500), 0);
}

QTEST_GUILESS_MAIN(TestInstrument)
#include "test_instrument.moc"

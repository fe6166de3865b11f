#include "synth/instrument/instrument_engine.h"

#include "rewinding_stream.h"

#include <QtTest>
#include <map>
#include <random>
#include <tuple>

using namespace ondulo;

namespace {

// A 441 Hz tone at half of full scale, full height all along, mono 16-bit.
SampleSettings tone(int rate, int seconds) {
    SampleSettings s;
    s.BitsPerSample = 16;
    s.Channels = 1;
    s.SampleRate = rate;
    s.Duration = seconds;
    s.HarmonicCount = 1;
    s.Harmonics[0] = {441, 50, 0, 1};
    return s;
}

EnvelopeNodes fullNodes() {
    EnvelopeNodes nodes;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, 32767);
    return nodes;
}

std::vector<int> samplesOf(const QByteArray& bytes) {
    std::vector<int> samples;
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    for (qsizetype at = 0; at + 2 <= bytes.size(); at += 2)
        samples.push_back(static_cast<std::int16_t>(b[at] | b[at + 1] << 8));
    return samples;
}

int largestStep(const std::vector<int>& samples) {
    int largest = 0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    return largest;
}

// The sound server as the audio side meets it, driven by a seeded script: it keeps a buffer
// written ahead, rewinds when woken, and tells the engine which frame is heard when, with the
// faults of real servers: readings off by a millisecond, no reading at all, the stream
// stalled (time goes on, nothing plays), and no stream at all for a while.
class Server {
public:
    static constexpr int kRate = 8000;
    static constexpr int kAheadMs = 50;

    explicit Server(InstrumentEngine& engine) : engine_(engine) { open(); }

    std::int64_t nowUs() const { return 1'000'000 + played_ * 1'000'000 / kRate + stalledUs_; }
    bool isOpen() const { return open_; }

    void open() {
        open_ = true;
        engine_.begin({kRate, 1, 16}, true);
        auto sound = make_preview_sound(tone(kRate, 1), fullNodes());
        QVERIFY(engine_.publish(sound));
        QVERIFY(engine_.post(InstrumentEvent::loop(true)));
        wake();
    }
    /// The stream ends; the window's side keeps the engine from then on.
    void close() {
        open_ = false;
        engine_.clear();
        written_ = played_;
    }
    void play(int ms, std::mt19937& random) {
        if (!open_) {
            stalledUs_ += std::int64_t{ms} * 1000;
            engine_.settleOutside();
            return;
        }
        const std::int64_t until = played_ + std::int64_t{kRate} * ms / 1000;
        while (played_ < until) {
            const std::int64_t request = kRate / 200;
            if (written_ - played_ < std::int64_t{kRate} * kAheadMs / 1000)
                render(request);
            played_ = std::min(until, played_ + request);
            if (random() % 3 == 0)
                wake(random);
        }
    }
    /// The stream stalls: time goes on, nothing is played.
    void stall(int ms) { stalledUs_ += std::int64_t{ms} * 1000; }
    void wake(std::mt19937& random) {
        if (!open_ || !engine_.wantsRewind())
            return;
        const std::int64_t unheard = written_ - played_;
        StreamClock clock{nowUs(), unheard};
        switch (random() % 4) {
        case 0: // the server cannot tell
            clock = {};
            break;
        case 1: // a reading off by up to a millisecond either way
            clock.atUs += static_cast<std::int64_t>(random() % 2001) - 1000;
            break;
        default:
            break;
        }
        rewind(clock);
    }

private:
    void wake() {
        if (engine_.wantsRewind())
            rewind({nowUs(), written_ - played_});
    }
    void rewind(const StreamClock& clock) {
        const std::int64_t margin = kRate * 4 / 1000;
        const std::int64_t back =
            engine_.rewind(std::max<std::int64_t>(written_ - played_ - margin, 0), clock);
        written_ -= back;
        render(back);
    }
    void render(std::int64_t frames) {
        std::vector<std::uint8_t> out(static_cast<std::size_t>(frames) * 2);
        engine_.render(out.data(), static_cast<std::size_t>(frames));
        written_ += frames;
    }

    InstrumentEngine& engine_;
    bool open_ = false;
    std::int64_t played_ = 0;
    std::int64_t written_ = 0;
    std::int64_t stalledUs_ = 0;
};

// A MIDI sequencer and its keyboards: each source presses and releases keys as a keyboard
// does (a release only for a key down), in bursts, with all-notes-off now and then.
class Sources {
public:
    static constexpr int kSources = 3;
    static constexpr int kKeys = 4;

    Sources(InstrumentEngine& engine, Server& server) : engine_(engine), server_(server) {}

    void press(int source, int channel, int key, std::int64_t dueUs) {
        down_[{source, channel, key}] = true;
        post(source, InstrumentEvent::noteOn(key, key % 5).onChannel(channel).at(dueUs));
    }
    void release(int source, int channel, int key, std::int64_t dueUs) {
        down_.erase({source, channel, key});
        post(source, InstrumentEvent::noteOff(key).onChannel(channel).at(dueUs));
    }
    void allOff(int source, int channel, std::int64_t dueUs) {
        std::erase_if(down_, [&](const auto& held) {
            return std::get<0>(held.first) == source && std::get<1>(held.first) == channel;
        });
        post(source, InstrumentEvent::notesOff(0, 127).onChannel(channel).at(dueUs));
    }
    /// A short note: pressed and released within `lengthUs`.
    void tap(int source, int channel, int key, std::int64_t dueUs, std::int64_t lengthUs) {
        if (down_.count({source, channel, key}) != 0)
            return;
        press(source, channel, key, dueUs);
        release(source, channel, key, dueUs + lengthUs);
    }
    /// Every key still down is let go.
    void releaseAll() {
        const auto down = down_;
        for (const auto& [held, on] : down)
            release(std::get<0>(held), std::get<1>(held), std::get<2>(held), server_.nowUs());
    }
    bool isDown(int source, int channel, int key) const {
        return down_.count({source, channel, key}) != 0;
    }

private:
    void post(int source, const InstrumentEvent& event) {
        // A note refused (its queue full) is simply not heard; a release is never refused.
        const bool posted = engine_.postFromOutside(source, event);
        if (event.type == InstrumentEvent::Type::NoteOff)
            QVERIFY(posted);
    }

    InstrumentEngine& engine_;
    Server& server_;
    std::map<std::tuple<int, int, int>, bool> down_;
};

} // namespace

class TestInstrumentNotes : public QObject {
    Q_OBJECT
private slots:
    void noNoteHangs();
    void aBurstKeepsItsOrder();
    void sourcesKeepTheirOwnNotes();
    void notesHeldWithoutAStream();
    void theNoteThatOpensTheStreamSounds();
    void aBendOutlivesTheRewind();
    void transposedLoopsJoinFaded_data();
    void transposedLoopsJoinFaded();
};

// Whatever sources play, however the stream's clock errs, stalls or goes away, once every key
// is let go no voice sounds. Seeded: a failure names its seed.
void TestInstrumentNotes::noNoteHangs() {
    const int sequences = qEnvironmentVariableIntValue("ONDULO_NOTES_SEQUENCES") > 0
                              ? qEnvironmentVariableIntValue("ONDULO_NOTES_SEQUENCES")
                              : 1500;
    const int only = qEnvironmentVariableIntValue("ONDULO_NOTES_SEED");
    for (int seed = only > 0 ? only : 1; seed <= (only > 0 ? only : sequences); ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        InstrumentEngine engine;
        Server server(engine);
        Sources sources(engine, server);
        const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
        for (int step = 0; step < 60; ++step) {
            const int source = pick(Sources::kSources);
            const int channel = pick(2);
            const int key = pick(Sources::kKeys);
            // As a MIDI input stamps them: a fixed delay after now, give or take.
            const std::int64_t due = server.nowUs() + 8000 + pick(2000) - 1000;
            switch (pick(12)) {
            case 0:
            case 1:
                sources.tap(source, channel, key, due, pick(4000));
                break;
            case 2:
                if (!sources.isDown(source, channel, key))
                    sources.press(source, channel, key, due);
                break;
            case 3:
                if (sources.isDown(source, channel, key))
                    sources.release(source, channel, key, due);
                break;
            case 4: // a drum roll or a staccato chord: many short notes within a millisecond
                for (int k = 0; k < 10 + pick(20); ++k)
                    sources.tap(source, k % 2, k % Sources::kKeys, due + k * 40, 1 + pick(2000));
                break;
            case 5:
                if (pick(2) == 0)
                    sources.allOff(source, channel, due);
                else // a wheel (refused when its queue is full): taken up ahead, no rewind
                    static_cast<void>(engine.postFromOutside(
                        source, InstrumentEvent::bent(static_cast<float>(pick(5) - 2))
                                    .onChannel(channel)
                                    .at(due)));
                break;
            case 6: // more than a queue holds, with nothing taking them up
                for (int k = 0; k < 200; ++k)
                    sources.tap(source, channel, k % Sources::kKeys, due, 500);
                break;
            case 7:
                server.stall(50 + pick(300));
                break;
            case 8:
                if (server.isOpen())
                    server.close();
                else
                    server.open();
                break;
            default:
                server.play(1 + pick(20), random);
                break;
            }
            server.wake(random);
        }
        if (!server.isOpen())
            server.open();
        sources.releaseAll();
        for (int k = 0; k < 40; ++k)
            server.play(10, random);
        if (engine.voices() != 0)
            QFAIL(qPrintable(QString("seed %1: %2 voices sound with every key let go")
                                 .arg(seed)
                                 .arg(engine.voices())));
    }
}

// 24 notes of 2 ms within 5 ms, more than can wait for their moment: all end, in the
// order they were played.
void TestInstrumentNotes::aBurstKeepsItsOrder() {
    InstrumentEngine engine;
    RewindingStream stream(engine, {44100, 1, 16});
    auto sound = make_preview_sound(tone(44100, 1), fullNodes());
    QVERIFY(engine.publish(sound));
    stream.wake();
    stream.play(100);
    // As a sequencer sends them: by time, each note 2 ms, one every 0.2 ms.
    const std::int64_t at = stream.nowUs() + 8000;
    std::vector<std::pair<std::int64_t, InstrumentEvent>> events;
    for (int k = 0; k < 24; ++k) {
        events.emplace_back(at + k * 200, InstrumentEvent::noteOn(k, 0));
        events.emplace_back(at + k * 200 + 2000, InstrumentEvent::noteOff(k));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [us, event] : events)
        QVERIFY(engine.postFromOutside(1, event.at(us)));
    stream.wake();
    stream.play(300);
    QCOMPARE(engine.voices(), 0);
    // They did sound.
    const auto heard = samplesOf(stream.heard());
    QVERIFY(*std::max_element(heard.begin(), heard.end()) > 8000);
}

// Two sources on one note, one channel's all-notes-off, one source's bend: each touches its own.
void TestInstrumentNotes::sourcesKeepTheirOwnNotes() {
    InstrumentEngine engine;
    RewindingStream stream(engine, {22050, 1, 16});
    auto sound = make_preview_sound(tone(22050, 2), fullNodes());
    QVERIFY(engine.publish(sound));
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOn(60, 0)));
    QVERIFY(engine.postFromOutside(1, InstrumentEvent::noteOn(60, 0)));
    QVERIFY(engine.postFromOutside(1, InstrumentEvent::noteOn(60, 0).onChannel(3)));
    QVERIFY(engine.post(InstrumentEvent::noteOn(60, 0)));
    stream.wake();
    stream.play(100);
    QCOMPARE(engine.voices(), 4);
    // Source 0's release ends its note only; source 1's all-notes-off on channel 3 its own.
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOff(60)));
    QVERIFY(engine.postFromOutside(1, InstrumentEvent::notesOff(0, 127).onChannel(3)));
    stream.wake();
    stream.play(100);
    QCOMPARE(engine.voices(), 2);
    // Source 1's stop ends its notes, not the window's.
    QVERIFY(engine.postFromOutside(1, InstrumentEvent::stop()));
    stream.wake();
    stream.play(100);
    QCOMPARE(engine.voices(), 1);
    // Source 2's bend leaves the window's note as it was: a pass is still the file's.
    QVERIFY(engine.postFromOutside(2, InstrumentEvent::bent(2)));
    stream.wake();
    stream.play(2500);
    const QByteArray heard = stream.heard();
    QVERIFY(heard.right(22050).size() == 22050);
    const auto file = samplesOf(heard.right(2 * 22050));
    const int own = static_cast<int>(std::ceil(16384 * 2 * M_PI * 441 / 22050)) + 1;
    QVERIFY2(largestStep(file) <= own, qPrintable(QString::number(largestStep(file))));
    QCOMPARE(engine.voices(), 1);
}

// Notes pressed while no stream plays do not fill the queues: those let go are never heard,
// those still held sound once a stream opens, and their releases end them.
void TestInstrumentNotes::notesHeldWithoutAStream() {
    InstrumentEngine engine;
    // The window's side settles now and then, as its timer does.
    for (int k = 0; k < 1000; ++k) {
        QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOn(k % 100, 0)));
        QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOff(k % 100)));
        if (k % 50 == 49)
            engine.settleOutside();
    }
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOn(7, 0)));
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOn(9, 0)));
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOff(9)));
    engine.settleOutside();
    engine.clear(); // as the window closes a stream before it opens the next
    RewindingStream stream(engine, {22050, 1, 16});
    auto sound = make_preview_sound(tone(22050, 1), fullNodes());
    QVERIFY(engine.publish(sound));
    stream.wake();
    stream.play(100);
    QCOMPARE(engine.voices(), 1);
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOff(7)));
    stream.wake();
    stream.play(100);
    QCOMPARE(engine.voices(), 0);
}

// A note that comes while no stream plays asks for one; the stream's first frames may be asked
// for before the window has given it a sound: the note waits for the sound, and sounds.
void TestInstrumentNotes::theNoteThatOpensTheStreamSounds() {
    InstrumentEngine engine;
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOn(60, 0)));
    RewindingStream stream(engine, {22050, 1, 16});
    stream.wake();
    stream.play(20); // the server asks before the window publishes
    auto sound = make_preview_sound(tone(22050, 1), fullNodes());
    QVERIFY(engine.publish(sound));
    stream.wake();
    stream.play(100);
    QCOMPARE(engine.voices(), 1);
    const auto heard = samplesOf(stream.heard());
    QVERIFY(*std::max_element(heard.begin(), heard.end()) > 8000);
}

// A bend asks for no rewind: it is taken up as the audio side renders ahead. A note's rewind
// that goes back before it places it again: the bend is heard, from its moment.
void TestInstrumentNotes::aBendOutlivesTheRewind() {
    const int rate = 44100;
    InstrumentEngine engine;
    RewindingStream stream(engine, {rate, 1, 16});
    auto sound = make_preview_sound(tone(rate, 2), fullNodes());
    QVERIFY(engine.publish(sound));
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOn(1, 0)));
    stream.wake();
    stream.play(200);
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::bent(2).at(stream.nowUs() + 8000)));
    QVERIFY(!engine.wantsRewind());
    stream.play(20); // taken up with the blocks rendered ahead
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOn(2, 0).at(stream.nowUs() + 8000)));
    QVERIFY(engine.wantsRewind());
    stream.wake();
    const std::int64_t from = stream.played() + rate / 10;
    stream.play(700);
    const auto heard = samplesOf(stream.heard());
    // Half a second from a tenth of a second on: two voices, both two semitones up.
    int rises = 0;
    for (auto f = static_cast<std::size_t>(from); f < static_cast<std::size_t>(from) + rate / 2;
         ++f)
        rises += heard[f - 1] < 0 && heard[f] >= 0 ? 1 : 0;
    const double want = 441 * std::exp2(2 / 12.0) / 2;
    QVERIFY2(std::abs(rises - want) <= 1,
             qPrintable(QString("%1 cycles, not %2").arg(rises).arg(want)));
}

void TestInstrumentNotes::transposedLoopsJoinFaded_data() {
    QTest::addColumn<int>("semitones");
    QTest::addColumn<float>("bend");
    QTest::newRow("a semitone up") << 1 << 0.0F;
    QTest::newRow("seven down") << -7 << 0.0F;
    QTest::newRow("own note, bent") << 0 << 0.7F;
}

// A note off the sound's own pitch, held with the loop on, joins each pass to the next with no
// step beyond the fade's bound.
void TestInstrumentNotes::transposedLoopsJoinFaded() {
    QFETCH(int, semitones);
    QFETCH(float, bend);
    const int rate = 44100;
    InstrumentEngine engine;
    RewindingStream stream(engine, {rate, 1, 16});
    auto sound = make_preview_sound(tone(rate, 1), fullNodes());
    QVERIFY(engine.publish(sound));
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::bent(bend)));
    QVERIFY(engine.postFromOutside(0, InstrumentEvent::noteOn(61, semitones)));
    stream.wake();
    stream.play(3500); // three joins
    const auto heard = samplesOf(stream.heard());
    const int amplitude = 16384;
    const double highest = 441 * std::exp2(std::max(0.0F, semitones + bend) / 12.0);
    const int own = static_cast<int>(std::ceil(amplitude * 2 * M_PI * highest / rate));
    const int fadeFrames = rate * InstrumentEngine::kFadeMs / 1000;
    const int bound = own + 2 * amplitude / fadeFrames + 2;
    QVERIFY2(largestStep(heard) <= bound,
             qPrintable(QString("%1 > %2").arg(largestStep(heard)).arg(bound)));
    QCOMPARE(engine.voices(), 1);
}

QTEST_GUILESS_MAIN(TestInstrumentNotes)
#include "test_instrument_notes.moc"

#include "jack_server.h"
#include "midi/midi_input.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QtTest>
#include <mutex>

using namespace ondulo;

namespace {

// What the input gives, gathered from its threads.
class Gathered : public MidiInput::Listener {
public:
    void midiAction(int lane, const MidiAction& action, std::int64_t) override {
        const std::lock_guard lock(mutex_);
        actions_.push_back({lane, action});
    }
    std::vector<std::pair<int, MidiAction>> taken() {
        const std::lock_guard lock(mutex_);
        return actions_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<int, MidiAction>> actions_;
};

} // namespace

class TestMidiInput : public QObject {
    Q_OBJECT
private slots:
    void noMidiSystemIsSaid();
    void jackSourcesPlay();
    void aDeadServerEndsItsNotesAndComesBack();
};

// With no sequencer and no JACK server, the input says there is no MIDI system and does
// nothing else.
void TestMidiInput::noMidiSystemIsSaid() {
    qputenv("JACK_DEFAULT_SERVER", "ondulo-no-such-server");
    Gathered gathered;
    MidiInput input(gathered);
    if (input.system() == "ALSA")
        QSKIP("this machine has an ALSA sequencer");
    QCOMPARE(input.system(), std::string());
    QVERIFY(input.sources().empty());
    input.follow(std::nullopt);
    QVERIFY(input.connected().empty());
}

// Through a JACK server: the input finds the sequencer, connects itself, and its notes come
// in as note on and off; told to take another source only, it lets go, ending its note.
void TestMidiInput::jackSourcesPlay() {
    if (!JackServer::installed())
        QSKIP("no JACK server here");
    JackServer jack("ondulo-test");
    QVERIFY(jack.ready());
    jack.playSequencer();
    Gathered gathered;
    MidiInput input(gathered);
    if (input.system() == "ALSA")
        QSKIP("this machine has an ALSA sequencer, which comes first");
    QCOMPARE(input.system(), std::string("JACK"));
    const std::vector<std::string> sources = input.sources();
    QVERIFY(std::find(sources.begin(), sources.end(), "seq:out") != sources.end());
    input.follow(std::nullopt);
    QCOMPARE(input.connected(), std::vector<std::string>{"seq:out"});
    QTRY_VERIFY_WITH_TIMEOUT(gathered.taken().size() >= 4, 3000);
    const auto actions = gathered.taken();
    QCOMPARE(actions[0].first, 0);
    QVERIFY(actions[0].second.kind == MidiAction::Kind::NoteOn);
    QCOMPARE(actions[0].second.note, 60);
    QVERIFY(actions[1].second.kind == MidiAction::Kind::NoteOff);
    // Let go of while its note sounds, the source's note ends: as many offs as ons.
    const auto sounding = [&gathered] {
        return gathered.taken().back().second.kind == MidiAction::Kind::NoteOn;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sounding(), 3000);
    input.follow(std::string("nothing:there"));
    QVERIFY(input.connected().empty());
    const auto all = gathered.taken();
    const auto count = [&all](MidiAction::Kind kind) {
        return std::count_if(all.begin(), all.end(),
                             [kind](const auto& a) { return a.second.kind == kind; });
    };
    QVERIFY(all.back().second.kind == MidiAction::Kind::NoteOff);
    QCOMPARE(count(MidiAction::Kind::NoteOn), count(MidiAction::Kind::NoteOff));
}

// The JACK server killed while a note sounds: following the sources (as the window does every
// second) ends the note; a new server is found, and its sequencer connected and heard.
void TestMidiInput::aDeadServerEndsItsNotesAndComesBack() {
    if (!JackServer::installed())
        QSKIP("no JACK server here");
    JackServer jack("ondulo-test-dies");
    QVERIFY(jack.ready());
    jack.playSequencer();
    Gathered gathered;
    MidiInput input(gathered);
    if (input.system() == "ALSA")
        QSKIP("this machine has an ALSA sequencer, which comes first");
    input.follow(std::nullopt);
    QCOMPARE(input.connected(), std::vector<std::string>{"seq:out"});
    const auto last = [&gathered] { return gathered.taken().back().second.kind; };
    QTRY_VERIFY_WITH_TIMEOUT(!gathered.taken().empty() && last() == MidiAction::Kind::NoteOn, 3000);
    jack.kill();
    // As the window follows the sources: each time without holding it.
    for (int k = 0; k < 40 && last() != MidiAction::Kind::NoteOff; ++k) {
        QElapsedTimer clock;
        clock.start();
        input.follow(std::nullopt);
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(50);
    }
    QCOMPARE(last(), MidiAction::Kind::NoteOff);
    QVERIFY(input.connected().empty());
    const auto before = gathered.taken().size();
    jack.start();
    QVERIFY(jack.ready());
    jack.playSequencer();
    for (int k = 0; k < 50 && input.connected().empty(); ++k) {
        input.follow(std::nullopt);
        QTest::qWait(100);
    }
    QCOMPARE(input.connected(), std::vector<std::string>{"seq:out"});
    QTRY_VERIFY_WITH_TIMEOUT(gathered.taken().size() >= before + 2, 3000);
}

QTEST_GUILESS_MAIN(TestMidiInput)
#include "test_midi_input.moc"

/*
 * Feeds raw MIDI bytes to MidiInterpreter and arrival times to MessageTimes, and compares what
 * comes out with tables of expected results. Each byte row is hex text, turned into bytes, read
 * twice by a fresh interpreter, and the actions it calls back with are written as short strings,
 * so a failure reads as words. The rows of times go through one MessageTimes in order, as each
 * stamp can depend on the one before.
 */
#include "synth/instrument/message_times.h"
#include "synth/instrument/midi_interpreter.h"

#include <QtTest>

using namespace ondulo;

namespace {

QString described(const MidiAction& a);

QString shown(const MidiAction& a) {
    // Channel 0 is left unmarked, so a string without a suffix in a row also asserts that the
    // action was on channel 0.
    const QString on = a.channel == 0 ? QString() : QString(" ch%1").arg(a.channel);
    return described(a) + on;
}

QString described(const MidiAction& a) {
    switch (a.kind) {
    case MidiAction::Kind::NoteOn:
        // Velocity comes as a fraction of 127; scaling and rounding gives back the byte sent, so
        // 0x64 reads as 100.
        return QString("on %1 %2").arg(a.note).arg(qRound(a.velocity * 127));
    case MidiAction::Kind::NoteOff:
        return QString("off %1").arg(a.note);
    case MidiAction::Kind::Bend:
        return QString("bend %1").arg(a.semitones, 0, 'f', 2);
    case MidiAction::Kind::AllOff:
        return "all off";
    }
    return {};
}

std::vector<std::uint8_t> bytesOf(const QString& hex) {
    std::vector<std::uint8_t> bytes;
    // Skipping empty parts matters once "gone" is cut off: the space left at the end would
    // otherwise parse as an extra 00 byte.
    for (const QString& b : hex.split(' ', Qt::SkipEmptyParts))
        bytes.push_back(static_cast<std::uint8_t>(b.toUInt(nullptr, 16)));
    return bytes;
}

} // namespace

class TestMidiInterpreter : public QObject {
    Q_OBJECT
private slots:
    void messagesToActions_data();
    void messagesToActions();
    void messageTimes_data();
    void messageTimes();
};

void TestMidiInterpreter::messagesToActions_data() {
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("note on and off") << "90 3C 64 80 3C 40" << QStringList{"on 60 100", "off 60"};
    QTest::newRow("another channel") << "95 3C 7F" << QStringList{"on 60 127 ch5"};
    // The pedal is down on channel 0 only, so the release of 60 there waits for the last message,
    // and channel 1's all-notes-off in between must not bring it out.
    QTest::newRow("channels apart: one's pedal, another's all-notes-off")
        << "B0 40 7F 90 3C 64 91 3C 64 80 3C 00 B1 7B 00 E1 00 60 B0 40 00"
        << QStringList{"on 60 100", "on 60 100 ch1", "all off ch1", "bend 1.00 ch1", "off 60"};
    QTest::newRow("running status") << "90 3C 64 3E 50" << QStringList{"on 60 100", "on 62 80"};
    QTest::newRow("velocity 0 is off") << "90 3C 64 3C 00" << QStringList{"on 60 100", "off 60"};
    QTest::newRow("sustain holds until the pedal rises")
        << "90 3C 64 B0 40 7F 80 3C 00 90 40 64 B0 40 00"
        << QStringList{"on 60 100", "on 64 100", "off 60"};
    // The key is down again when the pedal rises, so the release held back earlier must be
    // dropped, not sent.
    QTest::newRow("a sustained note struck again sounds on")
        << "B0 40 7F 90 3C 64 3C 00 3C 64 B0 40 00" << QStringList{"on 60 100", "on 60 100"};
    // 14 bits, low seven first: 00 40 is 8192, the centre. The top, 16383, is only 8191 above it,
    // and two decimals still show 2.00.
    QTest::newRow("bend: centre, top, bottom")
        << "E0 00 40 E0 7F 7F E0 00 00" << QStringList{"bend 0.00", "bend 2.00", "bend -2.00"};
    // The pedal rising afterwards must not end note 60 a second time.
    QTest::newRow("all notes off ends sustained notes")
        << "B0 40 7F 90 3C 64 80 3C 00 B0 7B 00 B0 40 00" << QStringList{"on 60 100", "all off"};
    QTest::newRow("all sound off") << "B0 78 00" << QStringList{"all off"};
    QTest::newRow("real-time byte inside a message")
        << "90 F8 3C FE 64" << QStringList{"on 60 100"};
    QTest::newRow("system exclusive passed over")
        << "F0 7E 7F 09 01 F7 90 3C 64" << QStringList{"on 60 100"};
    QTest::newRow("data after sysex is not a running status")
        << "90 3C 64 F0 01 F7 3E 64" << QStringList{"on 60 100"};
    QTest::newRow("program change takes one byte") << "C0 05 90 3C 64" << QStringList{"on 60 100"};
    QTest::newRow("stray data before any status") << "3C 64 90 3C 64" << QStringList{"on 60 100"};
    QTest::newRow("other controllers") << "B0 07 64 B0 01 40" << QStringList{};
    // "gone": the source disappears there.
    QTest::newRow("a source gone mid-note ends its notes and its bend")
        << "90 3C 64 B0 40 7F 90 3E 64 80 3E 00 B0 40 00 E0 00 60 B0 40 7F 90 41 64 80 41 00 gone"
        << QStringList{"on 60 100", "on 62 100", "off 62", "bend 1.00",
                       "on 65 100", "off 60",    "off 65", "bend 0.00"};
    QTest::newRow("a source gone: each channel's notes and bend")
        << "90 3C 64 93 3C 64 E3 00 60 gone"
        << QStringList{"on 60 100", "on 60 100 ch3", "bend 1.00 ch3",
                       "off 60",    "off 60 ch3",    "bend 0.00 ch3"};
    QTest::newRow("a source gone with nothing sounding")
        << "90 3C 64 80 3C 00 gone" << QStringList{"on 60 100", "off 60"};
}

// Whole, and split into single bytes across reads: the same actions.
void TestMidiInterpreter::messagesToActions() {
    QFETCH(QString, bytes);
    QFETCH(QStringList, actions);
    const bool gone = bytes.endsWith("gone");
    const std::vector<std::uint8_t> data = bytesOf(bytes.chopped(gone ? 4 : 0));
    for (const bool split : {false, true}) {
        MidiInterpreter midi;
        QStringList got;
        const auto act = [&got](const MidiAction& a) { got << shown(a); };
        // One byte per call: a half-read message, the running status and the pedal must all
        // outlive a read.
        if (split)
            for (const std::uint8_t b : data)
                midi.read(&b, 1, act);
        else
            midi.read(data.data(), data.size(), act);
        if (gone)
            midi.lost(act);
        QCOMPARE(got, actions);
    }
}

void TestMidiInterpreter::messageTimes_data() {
    QTest::addColumn<QList<double>>("sinceLast"); // seconds, by the library's clock
    QTest::addColumn<QList<int>>("arrivedUs");
    QTest::addColumn<QList<int>>("stamped");
    // The first message has none before it, so its 5.0 is ignored. The next are the last stamp
    // plus the gap: 100000 + 1000, then + 500, then + 2000, though all three arrived at 105300.
    QTest::newRow("a burst keeps its spacing")
        << QList<double>{5.0, 0.001, 0.0005, 0.002} << QList<int>{100000, 105300, 105300, 105300}
        << QList<int>{100000, 101000, 101500, 103500};
    // 100000 + 10000 would be 110000, later than the arrival, so the arrival at 104000 stands.
    QTest::newRow("never after arriving")
        << QList<double>{0, 0.010} << QList<int>{100000, 104000} << QList<int>{100000, 104000};
    // 101000 lies 49000 before the arrival at 150000, too far back, so the arrival is taken and
    // the next stamp counts from there.
    QTest::newRow("never long before: a gap, a drift")
        << QList<double>{0, 0.001, 0.5} << QList<int>{100000, 150000, 700000}
        << QList<int>{100000, 150000, 700000};
    // A negative time means none is known; the arrival is used as it is.
    QTest::newRow("a library without times")
        << QList<double>{-1, -1} << QList<int>{1000, 2000} << QList<int>{1000, 2000};
}

// Each message at the moment it was sent, where the library's times say it and that lies
// within a short window before it arrived.
void TestMidiInterpreter::messageTimes() {
    QFETCH(QList<double>, sinceLast);
    QFETCH(QList<int>, arrivedUs);
    QFETCH(QList<int>, stamped);
    MessageTimes times;
    for (qsizetype k = 0; k < sinceLast.size(); ++k)
        QCOMPARE(times.stamp(sinceLast[k], arrivedUs[k]), std::int64_t{stamped[k]});
}

QTEST_APPLESS_MAIN(TestMidiInterpreter)
#include "test_midi_interpreter.moc"

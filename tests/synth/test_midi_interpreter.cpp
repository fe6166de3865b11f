#include "synth/instrument/midi_interpreter.h"

#include <QtTest>

using namespace ondulo;

namespace {

QString shown(const MidiAction& a) {
    switch (a.kind) {
    case MidiAction::Kind::NoteOn:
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
};

void TestMidiInterpreter::messagesToActions_data() {
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("note on and off") << "90 3C 64 80 3C 40" << QStringList{"on 60 100", "off 60"};
    QTest::newRow("another channel") << "95 3C 7F" << QStringList{"on 60 127"};
    QTest::newRow("running status") << "90 3C 64 3E 50" << QStringList{"on 60 100", "on 62 80"};
    QTest::newRow("velocity 0 is off") << "90 3C 64 3C 00" << QStringList{"on 60 100", "off 60"};
    QTest::newRow("sustain holds until the pedal rises")
        << "90 3C 64 B0 40 7F 80 3C 00 90 40 64 B0 40 00"
        << QStringList{"on 60 100", "on 64 100", "off 60"};
    QTest::newRow("a sustained note struck again sounds on")
        << "B0 40 7F 90 3C 64 3C 00 3C 64 B0 40 00" << QStringList{"on 60 100", "on 60 100"};
    QTest::newRow("bend: centre, top, bottom")
        << "E0 00 40 E0 7F 7F E0 00 00" << QStringList{"bend 0.00", "bend 2.00", "bend -2.00"};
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

QTEST_APPLESS_MAIN(TestMidiInterpreter)
#include "test_midi_interpreter.moc"

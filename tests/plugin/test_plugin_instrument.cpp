#include "plugin/plugin_instrument.h"
#include "start_samples.h"

#include <QtTest>

using namespace ondulo;

namespace {

// A steep start: full from the first column, so that the first frames are loud.
EnvelopeNodes fullNodes(int bits) {
    EnvelopeNodes nodes;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, level_node(100, bits));
    return nodes;
}

SampleSettings settingsOf(int rate, int bits) {
    SampleSettings s = first_start_settings();
    s.SampleRate = rate;
    s.BitsPerSample = bits;
    s.HarmonicCount = 3;
    s.Harmonics[0] = {440, 30, 90, 1};
    s.Harmonics[1] = {1000, 25, 0, 1};
    s.Harmonics[2] = {3000, 10, 45, 1};
    return s;
}

} // namespace

class TestPluginInstrument : public QObject {
    Q_OBJECT
private slots:
    void aNotePlaysStartsSamplesFromTheFirst_data();
    void aNotePlaysStartsSamplesFromTheFirst();
};

void TestPluginInstrument::aNotePlaysStartsSamplesFromTheFirst_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::newRow("44100 Hz, 16 bits") << 44100 << 16;
    QTest::newRow("11025 Hz, 8 bits") << 11025 << 8;
}

// One voice at full velocity at the sound's own note plays Start's samples from its first
// frame, however steep the sound's start: no fade-in of its own.
void TestPluginInstrument::aNotePlaysStartsSamplesFromTheFirst() {
    QFETCH(int, rate);
    QFETCH(int, bits);
    const SampleSettings s = settingsOf(rate, bits);
    const EnvelopeNodes nodes = fullNodes(bits);
    PluginInstrument instrument(rate);
    auto sound = instrument.describe(s, nodes);
    QVERIFY(sound != nullptr);
    QVERIFY(instrument.take(sound));
    instrument.setLoop(false);
    const std::uint8_t note[] = {0x90, 60, 127};
    instrument.midi(note, 3);
    const QByteArray file = startSamples(s, nodes);
    const int frames = static_cast<int>(file.size() / (bits / 8));
    std::vector<float> left(static_cast<std::size_t>(frames) + 500), right(left.size());
    instrument.render(left.data(), right.data(), static_cast<std::uint32_t>(left.size()));
    const auto* b = reinterpret_cast<const std::uint8_t*>(file.constData());
    int loud = 0;
    for (int i = 0; i < frames; ++i) {
        const int expected =
            bits == 8 ? b[i] - 128 : static_cast<std::int16_t>(b[2 * i] | b[2 * i + 1] << 8);
        const int heard =
            static_cast<int>(left[static_cast<std::size_t>(i)] * (bits == 8 ? 128 : 32768));
        if (heard != expected)
            QFAIL(qPrintable(QString("frame %1: %2, Start's %3").arg(i).arg(heard).arg(expected)));
        loud += i < 50 && std::abs(expected) > (bits == 8 ? 2 : 500) ? 1 : 0;
    }
    QVERIFY(loud > 0); // the first frames are loud: a fade-in would show
    for (std::size_t i = static_cast<std::size_t>(frames); i < left.size(); ++i)
        QCOMPARE(left[i], 0.0f);
}

QTEST_GUILESS_MAIN(TestPluginInstrument)
#include "test_plugin_instrument.moc"

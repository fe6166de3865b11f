/*
 * Checks that Synthesizer writes exactly the bytes ReferenceSynthesizer writes, whatever
 * instruction set and thread count it runs with. Each table row holds a Case, which becomes
 * SampleSettings, is planned by plan_sound and rendered once by the reference; the engine's runs
 * are then compared with those bytes. The same loop compares the engine's 32-bit output and its
 * statistics. A second test watches when progress is reported and what happens when the sink
 * throws.
 */
#include "synth/reference_synthesizer.h"
#include "synth/synthesizer.h"

#include <QtTest>
#include <optional>

using namespace ondulo;

namespace {

// The bytes a synthesizer writes; `more` goes to its run() after the sink.
QByteArray collect(const auto& synthesizer, const auto&... more) {
    QByteArray out;
    // The sink may be called many times; each block is copied into `out` during the call, so
    // nothing points into the synthesizer's buffer afterwards.
    synthesizer.run(
        [&out](const std::uint8_t* d, std::size_t n) {
            out.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
        },
        more...);
    return out;
}

// A varying envelope over the full height: every column differs, zeros included.
EnvelopeNodes varyingNodes(int bits, bool white) {
    EnvelopeNodes nodes;
    if (white)
        return nodes;
    // The remainder keeps each level within 0 to top: with 16 bits, column 5 gives 39595 % 32768 =
    // 6827, and with 8 bits column 1 gives 7919 % 128 = 111.
    const int top = bits == 8 ? 127 : 32767;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, static_cast<std::int16_t>(k % 37 == 0 ? 0 : (k * 7919) % (top + 1)));
    return nodes;
}

// One table row. The rows below fill it by position, so the order of the fields matters.
struct Case {
    int bits = 16;
    int channels = 1;
    int rate = 44100;
    int duration = 1;
    int count = 10;
    std::vector<Harmonic> rows;
    bool white = false;
};

} // namespace

// This specialises a Qt template, so it must stand outside the unnamed namespace, which is closed
// for it and reopened after. It lets a Case pass through addColumn and QFETCH.
Q_DECLARE_METATYPE(Case)

namespace {

std::vector<Harmonic> tenRows(int phase) {
    std::vector<Harmonic> rows;
    // Ten rows from 110 to 1667 Hz at 9 % each add up to 90 %, below full scale. The phases count
    // up from `phase`, so 359 runs on to 368, past a whole turn.
    for (int i = 0; i < 10; ++i)
        rows.push_back({110 + 173 * i, 9, phase + i, 1});
    return rows;
}

} // namespace

// Qt Test runs the private slots; one whose name ends in _data fills the table for the slot it is
// named after.
class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void sameBytesAsThePlainLoop_data();
    void sameBytesAsThePlainLoop();
    void progressAndFailures();
};

void TestEngine::sameBytesAsThePlainLoop_data() {
    QTest::addColumn<Case>("sound");
    QTest::newRow("16 mono 44100") << Case{16, 1, 44100, 1, 10, tenRows(0)};
    QTest::newRow("8 stereo 11025") << Case{8, 2, 11025, 2, 10, tenRows(90)};
    QTest::newRow("16 stereo 22050 phase 359") << Case{16, 2, 22050, 1, 10, tenRows(359)};
    QTest::newRow("rate 8000, not a multiple of 441") << Case{16, 1, 8000, 3, 3, tenRows(0)};
    // One row is disabled, one is enabled with frequency and level 0, and one has Enabled at 7,
    // neither 0 nor 1. The reference decides what each should sound like.
    QTest::newRow("rows off") << Case{
        16, 1, 22050, 1, 10, {{440, 50, 0, 0}, {660, 30, 45, 1}, {0, 0, 0, 1}, {990, 20, 0, 7}}};
    QTest::newRow("count 0") << Case{16, 1, 11025, 1, 0, tenRows(0)};
    QTest::newRow("count 1") << Case{8, 1, 11025, 1, 1, tenRows(0)};
    // Only ten rows are filled, so neither synthesizer may take the count as the number of rows to
    // read.
    QTest::newRow("count above 10") << Case{16, 2, 11025, 1, 1000000, tenRows(10)};
    // The levels add up to 290 %, so where the tones peak together the sum leaves the sample
    // range.
    QTest::newRow("sums that wrap")
        << Case{8, 1, 22050, 1, 3, {{300, 100, 0, 1}, {300, 100, 0, 1}, {301, 90, 10, 1}}};
    QTest::newRow("16-bit wrap") << Case{
        16, 1, 22050, 1, 3, {{300, 100, 0, 1}, {300, 100, 0, 1}, {301, 90, 10, 1}}};
    QTest::newRow("white picture") << Case{16, 2, 44100, 1, 10, tenRows(0), true};
    // sin(30 degrees) is 0.49999999999999994 in doubles; a vector sine may give 0.5, and
    // the products then fall on both sides of rounding ties.
    QTest::newRow("near ties") << Case{16, 1, 11025,
                                       1,  3, {{0, 150, 30, 1}, {0, 300, 30, 1}, {0, 1, 30, 1}}};
    QTest::newRow("absurd values") << Case{16,
                                           1,
                                           11025,
                                           1,
                                           10,
                                           {{INT32_MAX, INT32_MAX, INT32_MIN, 1},
                                            {INT32_MIN, 99999, 359, 1},
                                            {2000000000, -700, 5, 1}}};
    QTest::newRow("long, 60 s stereo") << Case{16, 2, 44100, 60, 10, tenRows(45)};
}

// The samples `engine` gives as 32-bit values are the file's bytes widened: 16-bit ones
// shifted up, 8-bit ones (unsigned around 128) centred on 0 and shifted up.
bool wideMatches(const Synthesizer& engine, const QByteArray& bytes, int bits) {
    std::vector<std::int32_t> wide;
    // Samples may come in several blocks, so they are appended in the order delivered.
    engine.runWide([&](const std::int32_t* samples, std::size_t n) {
        wide.insert(wide.end(), samples, samples + n);
    });
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const std::size_t count = static_cast<std::size_t>(bytes.size()) / (bits / 8);
    // The sizes must agree before the loop indexes both.
    if (wide.size() != count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        // The lowest samples land exactly on the smallest 32-bit value: byte 0 gives -128 * 2^24
        // and the 16-bit -32768 gives -32768 * 2^16, both -2^31. The 16-bit bytes are read low
        // byte first.
        const std::int32_t expected =
            bits == 8 ? (b[i] - 128) * (1 << 24)
                      : static_cast<std::int16_t>(b[2 * i] | b[2 * i + 1] << 8) * (1 << 16);
        if (wide[i] != expected)
            return false;
    }
    return true;
}

void TestEngine::sameBytesAsThePlainLoop() {
    QFETCH(Case, sound);
    SampleSettings s;
    s.BitsPerSample = sound.bits;
    s.Channels = sound.channels;
    s.SampleRate = sound.rate;
    s.Duration = sound.duration;
    s.HarmonicCount = sound.count;
    for (std::size_t i = 0; i < sound.rows.size(); ++i)
        s.Harmonics[i] = sound.rows[i];
    const auto plan = plan_sound(s);
    QVERIFY(plan.has_value());
    const EnvelopeNodes nodes = varyingNodes(sound.bits, sound.white);
    const QByteArray expected = collect(ReferenceSynthesizer(s, *plan, nodes));
    QCOMPARE(expected.size(), qsizetype(plan->dataSize));
    // Every set and thread count also counts the same wraps and peak.
    std::optional<SampleStats> firstStats;
    for (const InstructionSet& set : available_instruction_sets()) {
        for (unsigned threads : {1u, 2u, 3u}) {
            // A sound over 10 s passes only with two threads and a set other than "plain", which
            // keeps the 60 s row affordable.
            if (sound.duration > 10 && (threads != 2 || QByteArray(set.name) == "plain"))
                continue; // the long sound once per vector set
            SampleStats stats;
            const QByteArray got =
                collect(Synthesizer(s, *plan, nodes, threads, set), NodeProgress{}, &stats);
            const QString what = QString("%1 loops, %2 threads").arg(set.name).arg(threads);
            QVERIFY2(got == expected, qPrintable(what));
            if (threads == 2)
                QVERIFY2(
                    wideMatches(Synthesizer(s, *plan, nodes, threads, set), expected, sound.bits),
                    qPrintable(what + ", as 32-bit samples"));
            // The reference run yields no statistics, so the first engine run's figures are the
            // standard for the later ones.
            if (!firstStats)
                firstStats = stats;
            QVERIFY2(stats.samples == firstStats->samples && stats.wrapped == firstStats->wrapped &&
                         stats.peak == firstStats->peak,
                     qPrintable(what));
        }
    }
    // The samples count is in frames: a stereo frame counts once, not once per channel.
    QCOMPARE(firstStats->samples, plan->frames);
}

void TestEngine::progressAndFailures() {
    SampleSettings s;
    s.BitsPerSample = 16;
    s.Channels = 2;
    s.SampleRate = 44100;
    s.Duration = 3;
    s.HarmonicCount = 1;
    s.Harmonics[0] = {440, 50, 0, 1};
    const auto plan = plan_sound(s);
    const Synthesizer engine(s, *plan, varyingNodes(16, false), 2);
    // Progress comes node by node, in order, each before the node's last frames are written.
    std::vector<int> nodes;
    std::int64_t bytes = 0;
    bool lateProgress = false;
    engine.run([&](const std::uint8_t*, std::size_t n) { bytes += static_cast<std::int64_t>(n); },
               [&](int k) {
                   // 3 s at 44100 Hz is 132300 frames, or 300 for each of 441 nodes, and a 16-bit
                   // stereo frame takes 4 bytes. So when node 2 is reported, at most 2400 bytes
                   // may have reached the sink.
                   lateProgress = lateProgress || bytes > std::int64_t{k} * 300 * 4;
                   nodes.push_back(k);
               });
    QCOMPARE(int(nodes.size()), 441);
    QVERIFY(std::is_sorted(nodes.begin(), nodes.end()));
    QVERIFY(!lateProgress);
    QCOMPARE(bytes, std::int64_t(plan->dataSize));
    // A failing sink stops the run; the workers end with it.
    int calls = 0;
    // The exception must come out of run() itself, and the count staying at 3 shows that the sink
    // is not called again after it throws. The engine has already completed one run, so this also
    // covers using it twice.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, engine.run([&](const std::uint8_t*, std::size_t) {
        if (++calls == 3)
            throw std::runtime_error("disk full");
    }));
    QCOMPARE(calls, 3);
}

QTEST_APPLESS_MAIN(TestEngine)
#include "test_engine.moc"

/*
 * Checks, down to single bytes, how sound settings and a picture's envelope become the header and
 * samples of a WAV file. Settings go first to plan_sound, which either refuses them with a reason
 * or returns a plan of sizes; the synthesizer and wav_header both work from that one plan, so what
 * is announced and what is written can be compared. Expected values are worked out by hand from
 * small rows and flat envelopes. Many rest on one rule: the envelope starts at 0 and reaches the
 * first node's value only after that node's frames, even when every node is equal.
 */
#include "fileio/path_parts.h"
#include "synth/envelope_nodes.h"
#include "synth/sound_plan.h"
#include "synth/synthesizer.h"
#include "synth/wav_file.h"
#include "synth/wav_header.h"
#include "work_folder.h"

#include "little_endian.h"
#include "start_samples.h"

#include <QtTest>

using namespace ondulo;

namespace {

// The row's braces are frequency in Hz, amplitude in percent, phase in degrees and the on flag, in
// that order. HarmonicCount is 1, so a test that fills further rows must raise it too or they stay
// unheard.
SampleSettings oneRow(std::int32_t rate, std::int32_t bits, std::int32_t channels,
                      std::int32_t duration, Harmonic row) {
    SampleSettings s;
    s.SampleRate = rate;
    s.BitsPerSample = bits;
    s.Channels = channels;
    s.Duration = duration;
    s.HarmonicCount = 1;
    s.Harmonics[0] = row;
    return s;
}

// Sets each of the picture's columns to the same level. The node before the first stays 0, so the
// sound is not flat from frame 0: it climbs to the value across the first node and holds it from
// there.
EnvelopeNodes flatNodes(std::int16_t value) {
    EnvelopeNodes nodes;
    for (int k = 0; k < kPictureColumns; ++k)
        nodes.set(k, value);
    return nodes;
}

// Index counts 16-bit samples, not bytes. The casts to quint8 matter where char is signed: a low
// byte of 0xFF would otherwise widen to -1 and the OR would overwrite the high byte.
std::int16_t sample16(const QByteArray& data, int index) {
    return static_cast<std::int16_t>(static_cast<quint8>(data[2 * index]) |
                                     (static_cast<quint8>(data[2 * index + 1]) << 8));
}

// A row whose sine is exactly 1 at every frame: the term is the working amplitude itself.
constexpr Harmonic kConstantRow{0, 100, 90, 1};

} // namespace

// QtTest runs the private slots in the order declared and calls a slot once for each row of the
// slot with the same name plus _data. There are no members, so no test depends on what an earlier
// one left.
class TestSynth : public QObject {
    Q_OBJECT
private slots:
    void header_data();
    void header();
    void refusedSettings_data();
    void refusedSettings();
    void rateNotMultipleOf441();
    void changeExtension_data();
    void changeExtension();
    void envelopeFromLowestBlackPixel_data();
    void envelopeFromLowestBlackPixel();
    void workedExample();
    void roundsHalfToEven_data();
    void roundsHalfToEven();
    void eightBitSumWraps();
    void silence_data();
    void silence();
    void durationZeroStillVisitsEveryNode();
    void stereoFramesAreEqual();
    void rowsOutOfUseAddNothing();
    void hugeValuesStayDefined();
    void wavFileMatchesHeaderAndSamples();
    void countsWrappedSums_data();
    void countsWrappedSums();
};

// The sizes hang together: blockAlign is channels times bytes per sample, byteRate is rate times
// blockAlign, data is frames times blockAlign, and riff is data + 50, the 58 header bytes less the
// first 8. For 16-bit stereo at 44100 Hz: 4, 176400, 176400 and 176450.
void TestSynth::header_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("duration");
    QTest::addColumn<quint32>("riff");
    QTest::addColumn<quint32>("byteRate");
    QTest::addColumn<quint32>("blockAlign");
    QTest::addColumn<quint32>("frames");
    QTest::addColumn<quint32>("data");
    QTest::newRow("16 stereo 44100 1s")
        << 16 << 2 << 44100 << 1 << 176450u << 176400u << 4u << 44100u << 176400u;
    QTest::newRow("8 mono 11025 2s")
        << 8 << 1 << 11025 << 2 << 22100u << 11025u << 1u << 22050u << 22050u;
    QTest::newRow("16 mono 22050 3s")
        << 16 << 1 << 22050 << 3 << 132350u << 44100u << 2u << 66150u << 132300u;
    QTest::newRow("8 stereo 22050 1s")
        << 8 << 2 << 22050 << 1 << 44150u << 44100u << 2u << 22050u << 44100u;
    QTest::newRow("duration 0") << 16 << 1 << 44100 << 0 << 50u << 88200u << 2u << 0u << 0u;
    // Beyond the 2^31 of signed 32-bit sizes: 2.4 GB of 16-bit stereo still fits the header.
    QTest::newRow("beyond 2 GiB") << 16 << 2 << 44100 << 13000 << 2293200050u << 176400u << 4u
                                  << 573300000u << 2293200000u;
}

// Walks the header by byte offset. The format chunk is 18 bytes long, with a zero extension size
// at 36, which moves the fact chunk to 38 and the data chunk to 50; samples begin at 58. The fact
// chunk holds frames, not samples of all channels.
void TestSynth::header() {
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, duration);
    SampleSettings s = oneRow(rate, bits, channels, duration, {});
    const auto plan = plan_sound(s);
    QVERIFY(plan.has_value());
    const auto h = wav_header(*plan);
    const QByteArray bytes(reinterpret_cast<const char*>(h.data()),
                           static_cast<qsizetype>(h.size()));
    QCOMPARE(bytes.size(), 58);
    QCOMPARE(bytes.mid(0, 4), QByteArray("RIFF"));
    QTEST(le(bytes, 4, 4), "riff");
    QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(le(bytes, 16, 4), 18u);
    QCOMPARE(le(bytes, 20, 2), 1u);
    QCOMPARE(le(bytes, 22, 2), quint32(channels));
    QCOMPARE(le(bytes, 24, 4), quint32(rate));
    QTEST(le(bytes, 28, 4), "byteRate");
    QTEST(le(bytes, 32, 2), "blockAlign");
    QCOMPARE(le(bytes, 34, 2), quint32(bits));
    QCOMPARE(le(bytes, 36, 2), 0u);
    QCOMPARE(bytes.mid(38, 4), QByteArray("fact"));
    QCOMPARE(le(bytes, 42, 4), 4u);
    QTEST(le(bytes, 46, 4), "frames");
    QCOMPARE(bytes.mid(50, 4), QByteArray("data"));
    QTEST(le(bytes, 54, 4), "data");
}

// Each row breaks one rule, and value is the number the refusal must carry: the offending setting
// itself, or for TooLarge the data size in bytes, which needs 64 bits.
void TestSynth::refusedSettings_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("reason");
    QTest::addColumn<qint64>("value");
    using R = PlanRefusal::Reason;
    QTest::newRow("12 bits") << 12 << 1 << 44100 << 1 << int(R::Bits) << qint64(12);
    QTest::newRow("0 bits") << 0 << 1 << 44100 << 1 << int(R::Bits) << qint64(0);
    QTest::newRow("3 channels") << 16 << 3 << 44100 << 1 << int(R::Channels) << qint64(3);
    QTest::newRow("-1 channels") << 16 << -1 << 44100 << 1 << int(R::Channels) << qint64(-1);
    QTest::newRow("rate 0") << 16 << 1 << 0 << 1 << int(R::RateNotPositive) << qint64(0);
    QTest::newRow("rate negative")
        << 16 << 1 << -44100 << 1 << int(R::RateNotPositive) << qint64(-44100);
    // Duration 0 leaves no data, so only the rate can be refused: 2000000000 frames of 4 bytes are
    // 8000000000 bytes a second, more than the header's 32-bit field holds.
    QTest::newRow("rate too high")
        << 16 << 2 << 2000000000 << 0 << int(R::RateTooHigh) << qint64(2000000000);
    QTest::newRow("negative duration")
        << 16 << 1 << 44100 << -1 << int(R::NegativeDuration) << qint64(-1);
    // 24348 s of 176400 bytes are 4294987200, just past 2^32 = 4294967296. One second less gives
    // 4294810800, which fits even with the 50 header bytes added.
    QTest::newRow("data beyond 4 GiB")
        << 16 << 2 << 44100 << 24348 << int(R::TooLarge) << qint64(4294987200);
    // At one byte a frame the rate still passes, so the size is what fails. The product of the two
    // maxima stays below 2^63, and dividing by 441 and multiplying again cuts it to whole nodes,
    // as the plan does.
    QTest::newRow("max duration x max rate") << 8 << 1 << INT32_MAX << INT32_MAX << int(R::TooLarge)
                                             << qint64(441) * (qint64(INT32_MAX) * INT32_MAX / 441);
}

void TestSynth::refusedSettings() {
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, duration);
    QFETCH(int, reason);
    QFETCH(qint64, value);
    PlanRefusal refusal{};
    QVERIFY(!plan_sound(oneRow(rate, bits, channels, duration, {}), &refusal).has_value());
    QCOMPARE(refusal, (PlanRefusal{PlanRefusal::Reason(reason), value}));
    // One second less still fits the header.
    if (reason == int(PlanRefusal::Reason::TooLarge) && value == 4294987200)
        QVERIFY(plan_sound(oneRow(rate, bits, channels, duration - 1, {})).has_value());
}

void TestSynth::rateNotMultipleOf441() {
    // 8000 Hz: 18 frames per node, 7938 frames in all; the header announces what is written.
    const SampleSettings s = oneRow(8000, 16, 1, 1, {440, 50, 0, 1});
    // 8000 / 441 is cut to 18 frames a node, and 18 * 441 = 7938, so the last 62 frames of the
    // second are not made. totalSamples keeps the uncut 8000; sizes must come from frames.
    const auto plan = plan_sound(s);
    QVERIFY(plan.has_value());
    QCOMPARE(plan->totalSamples, 8000);
    QCOMPARE(plan->frames, 7938);
    QCOMPARE(plan->dataSize, 15876u);
    QCOMPARE(startSamples(s, flatNodes(32767)).size(), 15876);
    const auto h = wav_header(*plan);
    QCOMPARE(le(QByteArray(reinterpret_cast<const char*>(h.data()), 58), 46, 4), 7938u);
}

// Only a dot after the last slash starts an extension, and only the last such dot counts; without
// one, the new extension is appended.
void TestSynth::changeExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("default") << "default.bmp"
                             << "default.wav";
    QTest::newRow("full path") << "/home/u/sounds/pic.bmp"
                               << "/home/u/sounds/pic.wav";
    QTest::newRow("no dot") << "/home/u/pic"
                            << "/home/u/pic.wav";
    QTest::newRow("trailing dot") << "pic."
                                  << "pic.wav";
    QTest::newRow("dot in folder") << "/home/u.v/pic"
                                   << "/home/u.v/pic.wav";
    QTest::newRow("dots in name") << "/x/my.pic.bmp"
                                  << "/x/my.pic.wav";
    QTest::newRow("case kept") << "/X/PIC.BMP"
                               << "/X/PIC.wav";
}

void TestSynth::changeExtension() {
    QFETCH(QString, path);
    QTEST(QString::fromStdString(change_extension(path.toStdString(), "wav")), "expected");
}

// A pixel in row y stands for level 100 - y, and the lowest black one in the column wins. With
// rows 40 and 90 the level is 10: 10 * 127 / 100 = 12 and 10 * 32767 / 100 = 3276, fractions cut
// off.
void TestSynth::envelopeFromLowestBlackPixel_data() {
    QTest::addColumn<QList<int>>("blackRows");
    QTest::addColumn<int>("node8");
    QTest::addColumn<int>("node16");
    QTest::newRow("rows 40 and 90") << QList<int>{40, 90} << 12 << 3276;
    QTest::newRow("bottom row") << QList<int>{99} << 1 << 327;
    QTest::newRow("top row") << QList<int>{0} << 127 << 32767;
    QTest::newRow("no black") << QList<int>{} << 0 << 0;
}

void TestSynth::envelopeFromLowestBlackPixel() {
    QFETCH(QList<int>, blackRows);
    BlackMask mask(kPictureColumns * kPictureRows, 0);
    for (int y : blackRows)
        mask[static_cast<std::size_t>(y * kPictureColumns + 7)] = 1;
    // The mask is stored row by row, so the index is y * columns + x. Column 440 guards the far
    // edge, while columns -1 and 6 below show that the leading node and a column without black are
    // 0.
    mask[static_cast<std::size_t>(50 * kPictureColumns + 440)] = 1; // the last column, level 50
    const EnvelopeNodes n8 = extract_envelope(mask, 8);
    const EnvelopeNodes n16 = extract_envelope(mask, 16);
    QTEST(int(n8[7]), "node8");
    QTEST(int(n16[7]), "node16");
    QCOMPARE(int(n16[440]), 50 * 32767 / 100);
    QCOMPARE(int(n16[-1]), 0);
    QCOMPARE(int(n16[6]), 0);
    // A bit depth other than 8 or 16 gives zero nodes even where the column has black.
    QCOMPARE(int(extract_envelope(mask, 12)[440]), 0);
}

void TestSynth::workedExample() {
    // 16-bit mono, 44100 Hz, 1 s, one row of 1000 Hz at 100 %, phase 90, the top row black.
    const SampleSettings s = oneRow(44100, 16, 1, 1, {1000, 100, 90, 1});
    std::vector<int> progress;
    const auto plan = plan_sound(s);
    QVERIFY(plan.has_value());
    QByteArray out;
    const auto frames = Synthesizer(s, *plan, flatNodes(32767))
                            .run(
                                [&out](const std::uint8_t* d, std::size_t n) {
                                    out.append(reinterpret_cast<const char*>(d), qsizetype(n));
                                },
                                [&progress](int node) { progress.push_back(node); });
    QCOMPARE(frames, 44100);
    QCOMPARE(plan->samplesPerNode, 100);
    QCOMPARE(out.size(), 88200);
    // Frame 0 has envelope 0. At frame 1 the envelope is 327.67, rounded to 328, and the sine is
    // taken one frame ahead, at 90 + 2 * 8.163 degrees: 328 * 0.9597 = 314.8, so 315. At frame 2,
    // 655 * 0.9100 = 596.1. Rounding the envelope first matters: 327.67 * 0.9597 would give 314.
    QCOMPARE(sample16(out, 0), 0);
    QCOMPARE(sample16(out, 1), 315);
    QCOMPARE(sample16(out, 2), 596);
    QCOMPARE(int(progress.size()), 441);
    QCOMPARE(progress.front(), 0);
    QCOMPARE(progress.back(), 440);
}

void TestSynth::roundsHalfToEven_data() {
    QTest::addColumn<int>("node");
    QTest::addColumn<int>("amplitude");
    QTest::addColumn<int>("expected");
    // Two frames per node; the second frame of node 0 lies half-way from 0 to the node.
    QTest::newRow("envelope 2.5 -> 2") << 5 << 100 << 2;
    QTest::newRow("envelope 3.5 -> 4") << 7 << 100 << 4;
    QTest::newRow("envelope -2.5 -> -2") << -5 << 100 << -2;
    // Envelope 5 and 7 reached at node 1: the term 50 % of them is 2.5 and 3.5.
    QTest::newRow("term 2.5 -> 2") << 5 << 50 << 2;
    QTest::newRow("term 3.5 -> 4") << 7 << 50 << 4;
}

// 882 Hz gives two frames a node. At 100 % the term adds no rounding of its own, so frame 1 shows
// how the envelope is rounded; at 50 % frame 2 is read, where the envelope is whole and only the
// term is rounded. The 2.5 cases tell this rule from rounding halves up or away from zero.
void TestSynth::roundsHalfToEven() {
    QFETCH(int, node);
    QFETCH(int, amplitude);
    SampleSettings s = oneRow(882, 16, 1, 1, {0, amplitude, 90, 1});
    const QByteArray out = startSamples(s, flatNodes(static_cast<std::int16_t>(node)));
    QCOMPARE(out.size(), 882 * 2);
    // frame 1 (index 1): envelope half-way; frame 2: envelope = node exactly.
    if (amplitude == 100)
        QTEST(int(sample16(out, 1)), "expected");
    else
        QTEST(int(sample16(out, 2)), "expected");
}

// With 100 frames a node, frames 0 and 100 are the two ends of the first climb, where the envelope
// is exactly 0 and 127. Sums wrap instead of being clipped, and 8-bit samples are stored with 127
// added.
void TestSynth::eightBitSumWraps() {
    SampleSettings s = oneRow(44100, 8, 1, 1, kConstantRow);
    s.HarmonicCount = 2;
    s.Harmonics[1] = kConstantRow;
    const QByteArray out = startSamples(s, flatNodes(127));
    QCOMPARE(out.size(), 44100);
    QCOMPARE(quint8(out[0]), quint8(127));   // the leading node's 0
    QCOMPARE(quint8(out[100]), quint8(125)); // 127 + 127 = 254 wraps, + 127 = 381 mod 256
}

void TestSynth::silence_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("count");
    QTest::addColumn<char>("byte");
    QTest::newRow("8-bit white picture") << 8 << 1 << char(127);
    QTest::newRow("16-bit white picture") << 16 << 1 << char(0);
    QTest::newRow("count 0") << 16 << 0 << char(0);
    QTest::newRow("negative count") << 16 << -3 << char(0);
}

void TestSynth::silence() {
    QFETCH(int, bits);
    QFETCH(int, count);
    QFETCH(char, byte);
    SampleSettings s = oneRow(11025, bits, 1, 1, {440, 100, 0, 1});
    s.HarmonicCount = count;
    // With one row the envelope is 0, so silence comes from the picture. With a count of 0 or less
    // the envelope is 127, so silence can only come from no row being used.
    const QByteArray out = startSamples(s, flatNodes(count == 1 ? 0 : 127));
    QCOMPARE(out.size(), 11025 * bits / 8);
    QCOMPARE(out.count(byte), out.size());
}

// No frames and no bytes come out, yet the progress callback still runs once for each of the 441
// nodes, so a caller counting nodes reaches the end.
void TestSynth::durationZeroStillVisitsEveryNode() {
    const SampleSettings s = oneRow(44100, 16, 2, 0, {440, 20, 0, 1});
    int calls = 0;
    QByteArray out;
    const auto plan = plan_sound(s);
    QVERIFY(plan.has_value());
    const auto frames = Synthesizer(s, *plan, flatNodes(100))
                            .run(
                                [&out](const std::uint8_t* d, std::size_t n) {
                                    out.append(reinterpret_cast<const char*>(d), qsizetype(n));
                                },
                                [&calls](int) { ++calls; });
    QCOMPARE(frames, 0);
    QCOMPARE(calls, 441);
    QVERIFY(out.isEmpty());
}

// Both channels of each 4-byte stereo frame must equal the 2-byte mono sample. The closing check
// on zero bytes is needed because two silent results would match as well.
void TestSynth::stereoFramesAreEqual() {
    SampleSettings s = oneRow(22050, 16, 2, 1, {440, 60, 30, 1});
    s.HarmonicCount = 2;
    s.Harmonics[1] = {1234, 30, 200, 1};
    const QByteArray stereo = startSamples(s, flatNodes(20000));
    s.Channels = 1;
    const QByteArray mono = startSamples(s, flatNodes(20000));
    QCOMPARE(stereo.size(), 2 * mono.size());
    for (int f = 0; f < mono.size() / 2; ++f) {
        QCOMPARE(stereo.mid(4 * f, 2), mono.mid(2 * f, 2));
        QCOMPARE(stereo.mid(4 * f + 2, 2), mono.mid(2 * f, 2));
    }
    QVERIFY(mono.count('\0') < mono.size() / 2); // the rows really sound
}

// The reference has a second row that is on but has amplitude 0, so it is the first row alone.
// Every variant below must give the same bytes, whether its extra rows are switched off or lie
// past HarmonicCount.
void TestSynth::rowsOutOfUseAddNothing() {
    SampleSettings base = oneRow(11025, 16, 1, 1, {440, 40, 0, 1});
    base.HarmonicCount = 2;
    base.Harmonics[1] = {0, 0, 0, 1};
    const QByteArray expected = startSamples(base, flatNodes(30000));

    SampleSettings disabled = base;
    disabled.Harmonics[1] = {1000, 50, 45, 0};
    QCOMPARE(startSamples(disabled, flatNodes(30000)), expected);
    disabled.Harmonics[1].Enabled = 2; // only exactly 1 is on
    QCOMPARE(startSamples(disabled, flatNodes(30000)), expected);

    SampleSettings beyond = base;
    beyond.HarmonicCount = 1;
    beyond.Harmonics[1] = {1000, 50, 45, 1};
    beyond.Harmonics[2] = {700, 50, 45, 1};
    QCOMPARE(startSamples(beyond, flatNodes(30000)), expected);

    // Counts above ten use the ten rows.
    SampleSettings ten = base;
    // Ten equal rows of 5 % add up to 50 %, well within range, so dropping or adding one row would
    // change the samples.
    for (auto& row : ten.Harmonics)
        row = {300, 5, 10, 1};
    ten.HarmonicCount = 10;
    SampleSettings many = ten;
    many.HarmonicCount = 1000000;
    QCOMPARE(startSamples(many, flatNodes(30000)), startSamples(ten, flatNodes(30000)));
}

void TestSynth::hugeValuesStayDefined() {
    // Amplitudes, frequencies and phases at the ends of the 32-bit range give some samples
    // and no undefined behaviour (the sanitizer build checks that).
    for (std::int32_t v : {INT32_MIN, INT32_MAX}) {
        SampleSettings s = oneRow(441, 16, 1, 1, {v, v, v, 1});
        s.HarmonicCount = 10;
        for (auto& row : s.Harmonics)
            row = {v, v, v, 1};
        // 441 Hz for 1 s gives one frame a node. Only the size is compared, as the sample values
        // themselves are not fixed by this test.
        QCOMPARE(startSamples(s, flatNodes(32767)).size(), 441 * 2);
    }
}

// The old file is longer than the new 58 + 44100 bytes, so writing over it without cutting it
// would leave a tail and fail the size check. The folder listing shows that no helper file stays
// behind.
void TestSynth::wavFileMatchesHeaderAndSamples() {
    WorkFolder folder;
    const SampleSettings s = oneRow(11025, 8, 2, 2, {440, 80, 0, 1});
    const auto plan = plan_sound(s);
    QVERIFY(plan.has_value());
    writeFile(folder.path("out.wav"), QByteArray(100000, 'x')); // a longer file is replaced
    const auto frames =
        write_wav_file(folder.stdPath("out.wav"), Synthesizer(s, *plan, flatNodes(100)));
    QCOMPARE(frames, 22050);
    const QByteArray file = readFile(folder.path("out.wav"));
    const auto h = wav_header(*plan);
    QCOMPARE(file.size(), 58 + 44100);
    QCOMPARE(file.left(58), QByteArray(reinterpret_cast<const char*>(h.data()), 58));
    QCOMPARE(file.mid(58), startSamples(s, flatNodes(100)));
    QCOMPARE(folder.entries(), QStringList{"out.wav"});
}

// At frame 12 of the climb the envelope is 21845 and its half, 10922.5, rounds to 10922: the sum
// is exactly 32767 and still fits. Frame 13 gives 35497 and wraps, so frames 0 to 12 are the 13
// left out.
void TestSynth::countsWrappedSums_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<qint64>("wrapped");
    QTest::addColumn<qint64>("peak");
    // 8000 Hz, 1 s: 7938 frames, 18 a node. Two rows whose sine is 1 at every frame, over a
    // full envelope that rises from 0 across the first node's 18 frames.
    QTest::newRow("one full row: never beyond") << 100 << 0 << qint64(0) << qint64(32767);
    // 100 % + 50 %: 32767 + 16384 at full height; below it the sum stays in range while the
    // rising envelope is at most 12/18 of full height, so 13 frames do not wrap.
    QTest::newRow("150 %") << 100 << 50 << qint64(7938 - 13) << qint64(49151);
    QTest::newRow("-150 %") << -100 << -50 << qint64(7938 - 13) << qint64(49151);
}

// The sink drops the bytes and the progress callback is empty; only the statistics count. Samples
// are counted once a frame although the sound is stereo, and peak is the largest sum by absolute
// value before it wraps.
void TestSynth::countsWrappedSums() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(qint64, wrapped);
    QFETCH(qint64, peak);
    SampleSettings s = oneRow(8000, 16, 2, 1, {0, first, 90, 1});
    s.HarmonicCount = 2;
    s.Harmonics[1] = {0, second, 90, 1};
    const auto plan = plan_sound(s);
    QVERIFY(plan.has_value());
    SampleStats stats;
    const auto frames = Synthesizer(s, *plan, flatNodes(32767))
                            .run([](const std::uint8_t*, std::size_t) {}, {}, &stats);
    QCOMPARE(frames, qint64(7938));
    QCOMPARE(stats.samples, qint64(7938));
    QCOMPARE(stats.wrapped, wrapped);
    QCOMPARE(stats.peak, peak);
}

QTEST_APPLESS_MAIN(TestSynth)
#include "test_synth.moc"

#include "outside_sounds.h"
#include "synth/analysis/fit_input_file.h"
#include "synth/analysis/sound_fit.h"
#include "synth/explore/envelope_shapes.h"
#include "synth/explore/explore_random.h"
#include "synth/explore/sound_explorer.h"
#include "synth/sound_plan.h"
#include "synth/synthesizer.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <sndfile.h>

using namespace ondulo;

Q_DECLARE_METATYPE(ondulo::SampleSettings)
Q_DECLARE_METATYPE(ondulo::EnvelopeLevels)
Q_DECLARE_METATYPE(ondulo::FitShortfalls)

namespace {

// The first channel of the sound `settings` and `levels` make, as the file's samples.
std::vector<double> made(const SampleSettings& settings, const EnvelopeLevels& levels) {
    const SoundPlan plan = *plan_sound(settings);
    std::vector<double> samples;
    const int shift = settings.BitsPerSample == 8 ? 24 : 16;
    Synthesizer(settings, plan, envelope_nodes(levels, settings.BitsPerSample))
        .runWide([&](const std::int32_t* wide, std::size_t count) {
            for (std::size_t i = 0; i < count; i += static_cast<std::size_t>(plan.channels))
                samples.push_back(wide[i] >> shift);
        });
    return samples;
}

SampleSettings settingsOf(int bits, int channels, int rate, int duration,
                          std::initializer_list<Harmonic> rows) {
    SampleSettings s;
    s.BitsPerSample = bits;
    s.Channels = channels;
    s.SampleRate = rate;
    s.Duration = duration;
    s.HarmonicCount = static_cast<int>(rows.size());
    std::copy(rows.begin(), rows.end(), s.Harmonics.begin());
    return s;
}

// Writes `frames` frames of `channels` at `rate` (a ramp), in `format`.
bool writeSound(const QString& path, int rate, int channels, sf_count_t frames, int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<short> block(static_cast<std::size_t>(65536 * channels));
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<short>((i * 37) % 2000);
    for (sf_count_t done = 0; done < frames;) {
        const sf_count_t n = std::min<sf_count_t>(65536, frames - done);
        sf_writef_short(file, block.data(), n);
        done += n;
    }
    sf_close(file);
    return true;
}

// A struck sound's picture: a 2 ms attack, a decay over `decay` of the sound, roughened by
// `depth` as randomise roughens it.
EnvelopeLevels struck(double decay, int depth, std::uint64_t seed) {
    EnvelopeLevels levels = attack_decay(0.002, decay, 100);
    ExploreRandom random(seed);
    roughen(levels, depth, random);
    return levels;
}

// The `nth` sound (from 0) randomise makes in `category` from `seed`.
ExploredSound randomised(SoundCategory category, std::uint64_t seed, int nth) {
    ExploreRandom random(seed);
    ExploredSound sound;
    for (int k = 0; k <= nth; ++k) {
        sound.settings = first_start_settings();
        randomise(sound, category, {}, random);
    }
    return sound;
}

} // namespace

namespace ondulo {
// What a fit says it lacks, as a failed comparison shows it.
char* toString(const FitShortfalls& s) {
    return QTest::toString(QStringLiteral("noise %1, apart %2, start %3, pitch %4, little %5")
                               .arg(s.noise)
                               .arg(s.partialsApart)
                               .arg(s.startAboveZero)
                               .arg(s.pitchMoving)
                               .arg(s.littleFits));
}
} // namespace ondulo

class TestSoundFit : public QObject {
    Q_OBJECT
private slots:
    void roundTripIsExact_data();
    void roundTripIsExact();
    void soundsFromElsewhere_data();
    void soundsFromElsewhere();
    void fileReadAsTheSynthesisWroteIt();
    void badFilesRefused_data();
    void badFilesRefused();
    void cancelStops();
};

void TestSoundFit::roundTripIsExact_data() {
    QTest::addColumn<SampleSettings>("settings");
    QTest::addColumn<EnvelopeLevels>("levels");
    QTest::newRow("16-bit mono, three rows, a pluck")
        << settingsOf(16, 1, 44100, 1, {{440, 30, 0, 1}, {1000, 20, 90, 1}, {2500, 10, 200, 1}})
        << attack_decay(0.02, 0.3, 100);
    QTest::newRow("16-bit stereo, six rows, pulses at 70 %") << settingsOf(16, 2, 22050, 2,
                                                                           {{110, 25, 10, 1},
                                                                            {220, 20, 45, 1},
                                                                            {330, 15, 300, 1},
                                                                            {587, 10, 0, 1},
                                                                            {1234, 8, 180, 1},
                                                                            {3001, 5, 359, 1}})
                                                             << pulses(5, 0.5, 70);
    // A drum's modes a few per cent apart under 50 ms: the first choice of a row lies between
    // two of them, and the envelope, held, follows its error.
    QTest::newRow("16-bit mono, seven rows a drum's, struck") << settingsOf(16, 1, 44100, 1,
                                                                            {{130, 18, 21, 1},
                                                                             {206, 12, 270, 1},
                                                                             {278, 10, 253, 1},
                                                                             {299, 9, 22, 1},
                                                                             {344, 11, 301, 1},
                                                                             {379, 11, 320, 1},
                                                                             {410, 8, 7, 1}})
                                                              << struck(0.05, 12, 5);
    // Two rows that beat: the envelope follows the beat, and what the first leaves peaks on its
    // other side (4 Hz apart), or not at all (a hertz apart, beating three times).
    QTest::newRow("16-bit mono, two rows 5 Hz apart")
        << settingsOf(16, 1, 44100, 2, {{415, 29, 310, 1}, {420, 43, 164, 1}}) << swell(0.3, 100);
    QTest::newRow("16-bit mono, two rows a hertz apart")
        << settingsOf(16, 1, 44100, 3, {{540, 53, 96, 1}, {541, 34, 103, 1}}) << swell(0.3, 100);
    // Three harmonics in pulses at 8 bits: the split between picture and rows that rounding
    // leaves nearest is not the one whole-number steps make exact.
    QTest::newRow("8-bit mono, three harmonics in pulses")
        << settingsOf(8, 1, 22050, 1, {{1471, 42, 245, 1}, {2941, 22, 316, 1}, {4412, 11, 15, 1}})
        << pulses(3, 0.2, 100);
    QTest::newRow("8-bit mono, two rows, a swell")
        << settingsOf(8, 1, 11025, 3, {{300, 50, 0, 1}, {750, 40, 123, 1}}) << swell(0.6, 90);
    // Struck sounds of up to ten modes under 30-100 ms: rows a hertz or two off, with small
    // rows making up for them, are a fit no move of one row by a hertz improves.
    for (const int nth : {7, 26}) {
        const ExploredSound hit = randomised(SoundCategory::Hit, 1, nth);
        QTest::addRow("16-bit, randomise's struck sound %d", nth) << hit.settings << hit.levels;
    }
    // At 8 bits a column two levels off is nearer than one level off; a row of a per cent
    // stands no higher than the rounding of the loud rows.
    QTest::newRow("8-bit mono, two rows, a column two levels off")
        << settingsOf(8, 1, 11025, 1, {{4360, 26, 108, 1}, {1232, 13, 241, 1}}) << swell(0.68, 100);
    QTest::newRow("8-bit mono, six rows, one of a per cent") << settingsOf(8, 1, 11025, 1,
                                                                           {{1536, 6, 40, 1},
                                                                            {5446, 1, 233, 1},
                                                                            {2822, 18, 232, 1},
                                                                            {3029, 14, 78, 1},
                                                                            {1852, 19, 143, 1},
                                                                            {1810, 2, 64, 1}})
                                                             << attack_decay(0.086, 0.85, 100);
}

// A sound the synthesis made is fitted to settings and a picture that make it again, byte
// for byte.
void TestSoundFit::roundTripIsExact() {
    QFETCH(SampleSettings, settings);
    QFETCH(EnvelopeLevels, levels);
    const std::vector<double> original = made(settings, levels);
    const std::optional<SoundFit> fit =
        fit_sound({original, settings.SampleRate, settings.Channels, settings.BitsPerSample});
    QVERIFY(fit.has_value());
    QVERIFY2(fit->exact, qPrintable(QString("%1 dB").arg(fit->snrDb)));
    QCOMPARE(made(fit->sound.settings, fit->sound.levels), original);
    QCOMPARE(fit->sound.settings.Channels, settings.Channels);
    QCOMPARE(fit->sound.settings.Duration, settings.Duration);
    QCOMPARE(fit->sound.settings.HarmonicCount, settings.HarmonicCount);
}

void TestSoundFit::soundsFromElsewhere_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("lowestDb");
    QTest::addColumn<double>("highestDb");
    QTest::addColumn<FitShortfalls>("shortfalls");
    QTest::newRow("a pluck with a 5 ms attack") << "pluck" << 30.0 << 80.0 << FitShortfalls{};
    QTest::newRow("a pluck with an instant attack")
        << "instant" << 12.0 << 40.0 << FitShortfalls{false, false, true};
    QTest::newRow("partials decaying apart")
        << "apart" << 8.0 << 30.0 << FitShortfalls{false, true, false};
    QTest::newRow("noise") << "noise" << -1.0 << 3.0
                           << FitShortfalls{true, false, true, false, true};
    QTest::newRow("pink noise") << "pink" << -1.0 << 6.0
                                << FitShortfalls{true, false, false, false, true};
    QTest::newRow("brown noise") << "brown" << -1.0 << 6.0
                                 << FitShortfalls{true, false, false, false, true};
    QTest::newRow("a sweep") << "sweep" << -1.0 << 6.0
                             << FitShortfalls{false, false, false, true, true};
    QTest::newRow("a voice") << "voice" << -1.0 << 6.0
                             << FitShortfalls{false, false, false, true, true};
    QTest::newRow("a shutter") << "shutter" << -1.0 << 6.0
                               << FitShortfalls{true, false, false, false, true};
}

// Sounds the settings cannot carry exactly come as near as their kind allows, and what they
// lack is said.
void TestSoundFit::soundsFromElsewhere() {
    QFETCH(QString, kind);
    QFETCH(double, lowestDb);
    QFETCH(double, highestDb);
    QFETCH(FitShortfalls, shortfalls);
    const int rate = 22050;
    const std::vector<double> x = outside_sound(kind.toStdString(), rate);
    const std::optional<SoundFit> fit = fit_sound({x, rate, 1, 16});
    QVERIFY(fit.has_value());
    QVERIFY2(fit->snrDb >= lowestDb && fit->snrDb <= highestDb,
             qPrintable(QString("%1 dB").arg(fit->snrDb)));
    QVERIFY(!fit->exact);
    QCOMPARE(fit->shortfalls, shortfalls);
    // No row in use that adds nothing.
    for (int r = 0; r < fit->sound.settings.HarmonicCount; ++r)
        QVERIFY(fit->sound.settings.Harmonics[static_cast<std::size_t>(r)].Amplitude >= 1);
}

// A file of the synthesis's samples, stereo, read back: the mid channel, the rate, the
// shape, and so the exact fit.
void TestSoundFit::fileReadAsTheSynthesisWroteIt() {
    const SampleSettings s = settingsOf(16, 2, 11025, 1, {{500, 40, 30, 1}});
    const EnvelopeLevels levels = attack_decay(0.1, 0.4, 100);
    const std::vector<double> original = made(s, levels);
    QTemporaryDir dir;
    const QString path = dir.filePath("in.flac");
    SF_INFO info{};
    info.samplerate = s.SampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    QVERIFY(file != nullptr);
    std::vector<short> frames;
    for (const double v : original)
        frames.insert(frames.end(), 2, static_cast<short>(v));
    sf_writef_short(file, frames.data(), static_cast<sf_count_t>(original.size()));
    sf_close(file);
    const FitInput input = read_fit_input(path.toLocal8Bit().toStdString());
    QCOMPARE(input.rate, 11025);
    QCOMPARE(input.channels, 2);
    QCOMPARE(input.bits, 16);
    QCOMPARE(input.samples, original);
    const std::optional<SoundFit> fit = fit_sound(input);
    QVERIFY(fit && fit->exact);
}

void TestSoundFit::badFilesRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("reason");
    QTest::addColumn<qint64>("value");
    using Reason = FitInputError::Reason;
    QTest::newRow("not audio") << "text" << int(Reason::NotSound) << qint64(0);
    QTest::newRow("empty") << "empty" << int(Reason::NotSound) << qint64(0);
    QTest::newRow("0 frames") << "0" << int(Reason::NoFrames) << qint64(0);
    QTest::newRow("1 frame") << "1" << int(Reason::TooShort) << qint64(1);
    QTest::newRow("10 hours") << "10h" << int(Reason::TooLong) << qint64(441 * 36000);
    // The bound is in frames: a short sound at a high rate is as long as a long one.
    QTest::newRow("30 s at 384 kHz") << "30s384k" << int(Reason::TooLong) << qint64(384000 * 30);
    QTest::newRow("over by one") << "over" << int(Reason::TooLong) << qint64(kLongestFitFrames + 1);
    QTest::newRow("100 Hz") << "100Hz" << int(Reason::RateUnheld) << qint64(100);
}

void TestSoundFit::badFilesRefused() {
    QFETCH(QString, kind);
    QFETCH(int, reason);
    QFETCH(qint64, value);
    QTemporaryDir dir;
    const QString path = dir.filePath("in.wav");
    const int wav8 = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    if (kind == "text" || kind == "empty") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == "text")
            file.write("RIFF? no, a list of things to do\n");
    } else if (kind == "10h") {
        QVERIFY(writeSound(path, 441, 1, 441 * 36000, wav8));
    } else if (kind == "30s384k") {
        QVERIFY(writeSound(path, 384000, 1, 384000 * 30, wav8));
    } else if (kind == "over") {
        QVERIFY(writeSound(path, 44100, 1, kLongestFitFrames + 1, wav8));
    } else if (kind == "100Hz") {
        QVERIFY(writeSound(path, 100, 1, 1000, wav8));
    } else {
        QVERIFY(writeSound(path, 44100, 1, kind.toInt(), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }
    try {
        read_fit_input(path.toLocal8Bit().toStdString());
        QFAIL("read");
    } catch (const FitInputError& e) {
        QCOMPARE(int(e.reason()), reason);
        QCOMPARE(qint64(e.value()), value);
    }
}

// Told to stop, the fit gives nothing, at once.
void TestSoundFit::cancelStops() {
    const SampleSettings s = settingsOf(16, 1, 44100, 3, {{440, 30, 0, 1}, {1000, 20, 90, 1}});
    const std::vector<double> original = made(s, attack_decay(0.02, 0.3, 100));
    int calls = 0;
    const std::optional<SoundFit> fit =
        fit_sound({original, 44100, 1, 16}, 10, [&calls](double) { return ++calls < 2; });
    QVERIFY(!fit.has_value());
    QCOMPARE(calls, 2);
}

QTEST_APPLESS_MAIN(TestSoundFit)
#include "test_sound_fit.moc"

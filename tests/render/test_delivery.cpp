// Sounds delivered ready to use, checked by tools nobody here wrote: sampler instruments played
// by FluidSynth, loops read by libsndfile and Python's soundfile, loudness measured by FFmpeg.

#include "picture/envelope_drawing.h"
#include "render_tool.h"
#include "settings/settings_file.h"
#include "work_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>
#include <cmath>
#include <numeric>

namespace {

// This is also the frame count of a one-second sound, which the tests compare sample lengths and
// loop ends with. FluidSynth renders at the same rate, so its output lines up with the WAV.
constexpr int kRate = 44100;

// A struck sound: up to 80 % in a few columns, then down to nothing.
ondulo::EnvelopeLevels struck() {
    ondulo::EnvelopeLevels levels{};
    // The rise is 0, 16, 32, 48, 64, then 80 at column 5. The fall is in integers: column 220
    // gives 80 - 215 * 80 / 430 = 40, column 435 gives 0, and max() keeps later columns from going
    // negative.
    for (int x = 0; x < ondulo::kPictureColumns; ++x)
        levels[static_cast<std::size_t>(x)] = x < 5 ? 16 * x : std::max(0, 80 - (x - 5) * 80 / 430);
    return levels;
}

ondulo::SampleSettings sound(int bits, int channels, int frequency = 440, int amplitude = 40) {
    ondulo::SampleSettings s;
    s.SampleRate = kRate;
    s.BitsPerSample = bits;
    s.Channels = channels;
    s.Duration = 1;
    s.HarmonicCount = 2;
    s.Harmonics[0] = {frequency, amplitude, 0, 1};
    s.Harmonics[1] = {3 * frequency, amplitude / 2, 90, 1};
    return s;
}

// A picture and its settings in the work folder, as `name`.bmp and `name`.set.
void makeSound(const QString& name, const ondulo::SampleSettings& settings,
               const ondulo::EnvelopeLevels& levels = struck()) {
    ondulo::save_envelope_picture(levels, (name + ".bmp").toStdString());
    ondulo::SaveSampleSettings(settings, (name + ".set").toStdString());
}

// A sound read as doubles, channels apart.
struct Channels {
    int rate = 0;
    std::vector<std::vector<double>> samples;
};

Channels readDoubles(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    Channels out{info.samplerate, std::vector<std::vector<double>>(std::size_t(info.channels))};
    // Holds one frame, a value per channel, which the loop deals out to the channels. libsndfile
    // scales integer samples to -1..1, so 8-bit, 16-bit and float files come out on one scale.
    std::vector<double> frame(std::size_t(info.channels));
    while (sf_readf_double(file, frame.data(), 1) == 1)
        for (int c = 0; c < info.channels; ++c)
            out.samples[std::size_t(c)].push_back(frame[std::size_t(c)]);
    sf_close(file);
    return out;
}

// Normalised correlation of `b` with the stretch of `a` that starts at `from`: 1 for the same
// shape, negative for an inverted one. A constant gain cancels out in the division, so
// FluidSynth's -g does not matter. Silence on either side gives 0. The caller must keep from +
// length within `a`.
double correlation(const std::vector<double>& a, const std::vector<double>& b, std::size_t from,
                   std::size_t length) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < length; ++i) {
        ab += a[from + i] * b[i];
        aa += a[from + i] * a[from + i];
        bb += b[i] * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// `played` against `expected`: the best correlation over the player's own delay (its blocks).
double bestCorrelation(const std::vector<double>& played, const std::vector<double>& expected) {
    // Starting at 0 makes an inverted match count as none. A `played` shorter than `expected` also
    // gives 0, since the loop never runs, and the same condition keeps correlation() inside
    // `played`. 1024 lags are about 23 ms at 44100 Hz.
    double best = 0;
    for (std::size_t lag = 0; lag < 1024 && lag + expected.size() <= played.size(); ++lag)
        best = std::max(best, correlation(played, expected, lag, expected.size()));
    return best;
}

// The sum stops at the last sample while the divisor stays the width of the window, so a stretch
// past the end weighs in as silence. max() keeps an empty window from dividing by zero.
double rms(const std::vector<double>& samples, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i)
        sum += samples[i] * samples[i];
    return std::sqrt(sum / double(std::max<std::size_t>(to - from, 1)));
}

// A standard MIDI file of one note: pressed at 0 at full velocity, let go at `seconds`.
QByteArray midiNote(int note, double seconds) {
    // MIDI's variable-length number: seven bits to a byte, highest first, the top bit set on all
    // but the last. A note of 1.5 s has 1440 = 11 * 128 + 32 ticks, which become 0x8B 0x20.
    const auto vlq = [](quint32 n) {
        QByteArray out(1, char(n & 0x7F));
        while ((n >>= 7) != 0)
            out.prepend(char((n & 0x7F) | 0x80));
        return out;
    };
    const auto ticks = quint32(std::lround(seconds * 960)); // 480 a beat at 120 a minute
    // The length is passed because the data begins with a zero byte, which would otherwise end the
    // string. The tempo, 0x07A120, is 500000 microseconds a beat: the 120 a minute that the tick
    // count assumes.
    QByteArray track("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    track += QByteArray(1, '\0') + QByteArray::fromRawData("\x90", 1) + char(note) + char(127);
    track += vlq(ticks) + QByteArray::fromRawData("\x80", 1) + char(note) + char(0);
    // The track ends 480 ticks, half a second, after the release, so a note held 1.5 s makes a
    // song of 2 s. soundfontPlays listens for silence in that tail.
    track += vlq(960 / 2) + QByteArray("\xFF\x2F\x00", 3);
    const auto be32 = [](quint32 v) {
        QByteArray out(4, '\0');
        qToBigEndian(v, out.data());
        return out;
    };
    // The header says format 0, one track and 0x01E0 = 480 ticks a beat, which has to agree with
    // the 960 ticks a second above. The track's size can be written only once the track is
    // complete.
    return QByteArray("MThd") + be32(6) + QByteArray("\x00\x00\x00\x01\x01\xE0", 6) +
           QByteArray("MTrk") + be32(quint32(track.size())) + track;
}

// What FluidSynth plays of `bank` for `note` held `seconds`: no reverb, no chorus.
Channels fluidsynth(const QString& bank, int note, double seconds) {
    const QString midi = QStringLiteral("note%1.mid").arg(note);
    writeFile(midi, midiNote(note, seconds));
    QProcess player;
    // Renders to a file instead of a sound card, in floats so that quiet tails are not rounded to
    // 16 bits. -ni turns off MIDI input and the shell, so the program ends after the song.
    player.start(QStringLiteral("fluidsynth"),
                 {"-ni", "-F", "played.wav", "-O", "float", "-r", QString::number(kRate), "-R", "0",
                  "-C", "0", "-g", "0.5", bank, midi});
    player.waitForFinished(60000);
    return readDoubles(QStringLiteral("played.wav"));
}

// The integrated loudness, sample peak and true peak FFmpeg measures.
struct Measured {
    // NAN marks a figure that was not found. Comparisons with it are false, so a check such as
    // abs(got - wanted) <= 0.1 fails instead of passing on a made-up 0.
    double integrated = NAN, samplePeak = NAN, truePeak = NAN;
};

Measured ffmpegLoudness(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostats", "-hide_banner", "-i", path, "-af",
                                            "ebur128=peak=sample+true", "-f", "null", "-"});
    ffmpeg.waitForFinished(60000);
    const QString text = QString::fromUtf8(ffmpeg.readAllStandardError());
    // The filter also logs running values with an "I:" of their own. Searching from the last
    // "Summary:" on takes the final figures for the whole file.
    const QString summary = text.mid(text.lastIndexOf(QStringLiteral("Summary:")));
    const auto value = [&summary](const QString& pattern) {
        const auto match = QRegularExpression(pattern).match(summary);
        return match.hasMatch() ? match.captured(1).toDouble() : NAN;
    };
    // The \s+ runs across the line break between a heading such as "True peak:" and its "Peak:"
    // line; without the headings the two peaks could not be told apart. A peak printed as -inf
    // does not match and comes out as NAN.
    return {value(R"(I:\s+(-?[\d.]+) LUFS)"), value(R"(Sample peak:\s+Peak:\s+(-?[\d.]+) dBFS)"),
            value(R"(True peak:\s+Peak:\s+(-?[\d.]+) dBFS)")};
}

// The chunks of a RIFF file's list, by their code, for reading SoundFont's fields.
std::map<QByteArray, QByteArray> chunks(const QByteArray& riff, int from, int to) {
    // Walks the bytes from `from` up to `to`; callers start at 12, past "RIFF", the size and the
    // form type. A LIST is entered rather than stored, so nested fields land in one flat map,
    // which works as long as their codes do not repeat.
    std::map<QByteArray, QByteArray> out;
    for (int at = from; at + 8 <= to;) {
        const QByteArray code = riff.mid(at, 4);
        const int size = qFromLittleEndian<qint32>(riff.constData() + at + 4);
        if (code == "LIST")
            out.merge(chunks(riff, at + 12, at + 8 + size));
        else
            out[code] = riff.mid(at + 8, size);
        // The size field leaves out the pad byte that keeps chunks at even offsets: a size of 5
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + size + size % 2;
    }
    return out;
}

quint32 u32(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 u16(const QByteArray& bytes, int at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

} // namespace

// A typical test opens a WorkFolder, writes its inputs with makeSound(), runs the tool through
// render() and hands the result to another program or reader, such as fluidsynth(),
// ffmpegLoudness() or libsndfile. Qt Test calls initTestCase() first, and runs a test once for
// each row of the function with the same name ending in _data. The class has no members, so a test
// builds the files it needs itself.
class TestDelivery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void soundfontPlays_data();
    void soundfontPlays();
    void soundfontOctaveUp();
    void soundfontFields();
    void bankOfOwnSettings();
    void sfzFields();
    void sfzKeyRanges();
    void wavLoop_data();
    void wavLoop();
    void loudnessReached_data();
    void loudnessReached();
    void loudnessRefused_data();
    void loudnessRefused();
    void jsonMeasures();
    void packOfVariations();
    void packOfPictures();
    void optionsRefused_data();
    void optionsRefused();
};

// When this fails, Qt Test skips the other tests, so a missing program is reported once by name
// instead of as unreadable output further on.
void TestDelivery::initTestCase() {
    for (const char* tool : {"fluidsynth", "ffmpeg"})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                 qPrintable(QString("%1 is missing: the set-up script installs it").arg(tool)));
}

void TestDelivery::soundfontPlays_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("loop");
    QTest::newRow("mono, looped") << 16 << 1 << true;
    QTest::newRow("mono, once") << 16 << 1 << false;
    QTest::newRow("stereo, looped") << 16 << 2 << true;
    QTest::newRow("8 bits, once") << 8 << 1 << false;
}

// Note 60 plays the sound as written, in level and shape; held past its end it goes on only
// where it loops, and stops when let go.
void TestDelivery::soundfontPlays() {
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(bool, loop);
    WorkFolder work;
    makeSound("tone", sound(bits, channels));
    QStringList args{"-s", "tone.set", "--instrument", "tone.sf2", "tone.bmp"};
    if (loop)
        args << "--loop";
    const Run made = render(args);
    QVERIFY2(made.code == 0, made.err.constData());
    QCOMPARE(render({"-s", "tone.set", "tone.bmp"}).code, 0);
    const Channels wav = readDoubles("tone.wav");

    const Channels played = fluidsynth("tone.sf2", 60, 1.5);
    // FluidSynth writes stereo even for a mono bank, so the loop below compares only the channels
    // the sound has.
    QCOMPARE(played.samples.size(), std::size_t(2));
    const std::size_t length = wav.samples[0].size();
    for (int c = 0; c < channels; ++c) {
        const double r =
            bestCorrelation(played.samples[std::size_t(c)], wav.samples[std::size_t(c)]);
        QVERIFY2(r >= 0.999, qPrintable(QString("channel %1: correlation %2").arg(c).arg(r)));
    }
    // Between the sound's end and the key's release (1.5 s), and after the release's fade.
    const std::vector<double>& left = played.samples[0];
    // For a sound of one second the windows are 1.1 to 1.4 s and 1.6 s to the end, with a tenth of
    // a second left clear around the sound's end and the release. A loop strikes the sound again
    // at 1 s, so the first window then hears 0.1 to 0.4 s of the second pass.
    const double during = rms(left, length + kRate / 10, length + kRate * 4 / 10);
    const double after = rms(left, length * 3 / 2 + kRate / 10, left.size());
    const double heard = rms(left, 0, length);
    if (loop)
        QVERIFY2(during > heard / 10, qPrintable(QString("%1 against %2").arg(during).arg(heard)));
    else
        QVERIFY2(during < 1e-4, qPrintable(QString::number(during)));
    QVERIFY2(after < 1e-4, qPrintable(QString::number(after)));
}

// An octave up plays the sound at twice the speed: every other sample of it.
void TestDelivery::soundfontOctaveUp() {
    WorkFolder work;
    makeSound("tone", sound(16, 1));
    QCOMPARE(render({"-s", "tone.set", "--instrument", "tone.sf2", "tone.bmp"}).code, 0);
    QCOMPARE(render({"-s", "tone.set", "tone.bmp"}).code, 0);
    const Channels wav = readDoubles("tone.wav");
    // Dropping every other sample needs no filter here: the harmonics lie at 440 and 1320 Hz, far
    // below the 11025 Hz that half the rate can hold. What is left lasts half a second, within the
    // 1 s the note is held.
    std::vector<double> faster;
    for (std::size_t i = 0; i < wav.samples[0].size(); i += 2)
        faster.push_back(wav.samples[0][i]);
    const Channels played = fluidsynth("tone.sf2", 72, 1.0);
    const double r = bestCorrelation(played.samples[0], faster);
    QVERIFY2(r >= 0.999, qPrintable(QString::number(r)));
    // Note 60 against the faster sound: far from it.
    QVERIFY(bestCorrelation(fluidsynth("tone.sf2", 60, 1.0).samples[0], faster) < 0.5);
}

// The bank as SoundFont 2.01 lays it out: a preset per picture, the samples' ends and loops,
// the 46 zero samples after each, the stereo pair linked.
void TestDelivery::soundfontFields() {
    WorkFolder work;
    makeSound("left", sound(16, 2));
    makeSound("right", sound(8, 1, 660));
    const Run made = render({"-s", "left.set", "--instrument", "kit.sf2", "--loop", "--root-key",
                             "57", "left.bmp", "right.bmp"});
    QVERIFY2(made.code == 0, made.err.constData());
    const QByteArray bank = readFile("kit.sf2");
    QCOMPARE(bank.left(4), QByteArray("RIFF"));
    QCOMPARE(bank.mid(8, 4), QByteArray("sfbk"));
    QCOMPARE(int(u32(bank, 4)), bank.size() - 8);
    auto parts = chunks(bank, 12, bank.size());
    QCOMPARE(u16(parts["ifil"], 0), quint16(2));
    const QByteArray& presets = parts["phdr"];
    // A phdr record is 38 bytes with the preset number at byte 20: two presets and the closing
    // "EOP". Names are compared with their final zero, so a longer name would not pass.
    QCOMPARE(presets.size(), 3 * 38);
    QCOMPARE(presets.left(5), QByteArray("left\0", 5));
    QCOMPARE(presets.mid(38, 6), QByteArray("right\0", 6));
    QCOMPARE(u16(presets, 38 + 20), quint16(1)); // program 1
    QCOMPARE(presets.mid(76, 4), QByteArray("EOP\0", 4));

    // Two stereo sounds (the settings are the first picture's for both): a linked pair each.
    const QByteArray& headers = parts["shdr"];
    // Four samples of 46 bytes each and the closing "EOS". Start, end, loop start and loop end, at
    // bytes 20 to 32, count samples and not bytes, which is why the offset into the data is
    // doubled.
    QCOMPARE(headers.size(), 5 * 46);
    const QByteArray& data = parts["smpl"];
    const quint32 frames = kRate;
    for (int h = 0; h < 4; ++h) {
        const int at = h * 46;
        const quint32 start = u32(headers, at + 20), end = u32(headers, at + 24);
        QCOMPARE(end - start, frames);
        QCOMPARE(u32(headers, at + 28), start); // the loop: the whole sound...
        QCOMPARE(u32(headers, at + 32), end);   // ...its end exclusive, as the sample's
        QCOMPARE(u32(headers, at + 36), quint32(kRate));
        QCOMPARE(int(quint8(headers[at + 40])), 57);
        QCOMPARE(data.mid(int(end) * 2, 46 * 2), QByteArray(92, '\0'));
        if (h < 3)
            QCOMPARE(u32(headers, at + 46 + 20), end + 46); // the next starts after the zeros
        // Left (4) linked to the right after it, right (2) to the left before it.
        QCOMPARE(u16(headers, at + 44), quint16(h % 2 == 0 ? 4 : 2));
        QCOMPARE(u16(headers, at + 42), quint16(h % 2 == 0 ? h + 1 : h - 1));
    }
    QCOMPARE(headers.mid(4 * 46, 4), QByteArray("EOS\0", 4));

    // Every instrument zone: the key range first, the sample last, looping (mode 1).
    const QByteArray& bags = parts["ibag"];
    const QByteArray& gens = parts["igen"];
    // A bag is 4 bytes and begins with the index of its first generator. A zone runs up to where
    // the next bag's generators begin, so the last bag only closes the table and the loop stops
    // one short of it.
    for (int zone = 0; zone + 1 < bags.size() / 4; ++zone) {
        const int first = u16(bags, zone * 4), last = u16(bags, zone * 4 + 4) - 1;
        // Generator 43 is the key range, low key in the low byte and high key in the high one, so
        // 127 << 8 means keys 0 to 127. 53 names the sample and 54 sets its mode. SoundFont fixes
        // the places of the first two but not of the mode, hence the search between them.
        QCOMPARE(u16(gens, first * 4), quint16(43));
        QCOMPARE(u16(gens, first * 4 + 2), quint16(127 << 8));
        QCOMPARE(u16(gens, last * 4), quint16(53));
        bool loops = false;
        for (int g = first; g < last; ++g)
            loops = loops || (u16(gens, g * 4) == 54 && u16(gens, g * 4 + 2) == 1);
        QVERIFY(loops);
    }
}

// A folder of sounds, each picture with its own settings (a category of the library): a bank
// of each as it is, and one whose settings cannot be read is told of, the others written.
void TestDelivery::bankOfOwnSettings() {
    WorkFolder work;
    makeSound("low", sound(16, 2));
    ondulo::SampleSettings other = sound(8, 1, 880);
    other.SampleRate = 22050;
    makeSound("high", other);
    makeSound("broken", sound(16, 1));
    writeFile("broken.set", "not settings");
    const Run made = render(
        {"--settings-beside", "--instrument", "kit.sf2", "low.bmp", "high.bmp", "broken.bmp"});
    // The exit code tells of the one picture that failed, even though the bank is written; the
    // checks below find the other two in it.
    QCOMPARE(made.code, 1);
    QVERIFY2(made.err.contains("broken.set"), made.err.constData());
    const auto parts = chunks(readFile("kit.sf2"), 12, int(readFile("kit.sf2").size()));
    const QByteArray& headers = parts.at("shdr");
    QCOMPARE(headers.size(), 4 * 46); // low's two, high's one, the end
    QCOMPARE(u32(headers, 36), quint32(kRate));
    // At 46 bytes a header, 92 is the third one, after low's left and right. One second at 22050
    // Hz makes 22050 frames.
    QCOMPARE(u32(headers, 92 + 36), quint32(22050));
    QCOMPARE(u32(headers, 92 + 24) - u32(headers, 92 + 20), quint32(22050));
    QCOMPARE(headers.mid(92, 5), QByteArray("high\0", 5));
}

// SFZ: the text's opcodes, and its WAV: 16 bits (8 widened exactly) with the loop in `smpl`.
void TestDelivery::sfzFields() {
    WorkFolder work;
    makeSound("tone", sound(8, 2));
    QCOMPARE(render({"-s", "tone.set", "tone.bmp"}).code, 0);
    const QByteArray started = readFile("tone.wav");
    const Run made = render(
        {"-s", "tone.set", "--instrument", "tone.sfz", "--loop", "--root-key", "67", "tone.bmp"});
    QVERIFY2(made.code == 0, made.err.constData());
    const QString text = QString::fromUtf8(readFile("tone.sfz"));
    // An opcode has to stand alone between white space, so that "hikey=127" is not found inside a
    // longer word, and escape() keeps the dots in "0.005" from matching any character. loop_end
    // names the last sample itself: 44099 for 44100 frames.
    for (const QString& opcode :
         QStringList{"sample=samples/tone.wav", "lokey=0", "hikey=127", "pitch_keycenter=67",
                     "amp_veltrack=100", "ampeg_release=0.005", "loop_mode=loop_continuous",
                     "loop_start=0", QString("loop_end=%1").arg(kRate - 1)})
        QVERIFY2(text.contains(QRegularExpression("(^|\\s)" + QRegularExpression::escape(opcode) +
                                                  "(\\s|$)")),
                 qPrintable(opcode + " in:\n" + text));

    SF_INFO info{};
    SNDFILE* file = sf_open("samples/tone.wav", SFM_READ, &info);
    QVERIFY(file != nullptr);
    QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QCOMPARE(info.channels, 2);
    SF_INSTRUMENT instrument{};
    QCOMPARE(sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
    sf_close(file);
    QCOMPARE(int(instrument.basenote), 67);
    QCOMPARE(instrument.loop_count, 1);
    QCOMPARE(instrument.loops[0].mode, int(SF_LOOP_FORWARD));
    QCOMPARE(instrument.loops[0].start, 0u);
    QCOMPARE(instrument.loops[0].end, quint32(kRate)); // libsndfile's end is exclusive
    QCOMPARE(readFile("tone.wav"), started);           // Start's sound beside the picture stays

    QCOMPARE(render({"-s", "tone.set", "-o", "plain.wav", "tone.bmp"}).code, 0);
    const Decoded wide = decode("samples/tone.wav"), plain = decode("plain.wav");
    QCOMPARE(wide.samples.size(), plain.samples.size());
    QVERIFY(wide.samples == plain.samples); // libsndfile widens 8 bits as we do
    // An 8-bit WAV sample v widens to (v - 128) * 256, so 200 becomes 18432 and the low byte is 0
    // throughout. A remainder, of either sign, would mean that something other than plain widening
    // had touched the sample.
    const auto loud = std::count_if(wide.samples.begin(), wide.samples.end(),
                                    [](short s) { return s % 256 != 0; });
    QCOMPARE(loud, 0);
}

// Several sounds: an SFZ file and a WAV each, and with --key-ranges one across the keys.
void TestDelivery::sfzKeyRanges() {
    WorkFolder work;
    for (const char* name : {"a", "b", "c"})
        makeSound(name, sound(16, 1));
    const Run made = render(
        {"-s", "a.set", "--instrument", "kit.sfz", "--key-ranges", "a.bmp", "b.bmp", "c.bmp"});
    QVERIFY2(made.code == 0, made.err.constData());
    for (const char* name :
         {"a.sfz", "samples/a.wav", "b.sfz", "samples/b.wav", "c.sfz", "samples/c.wav"})
        QVERIFY2(QFile::exists(name), name);
    const QString kit = QString::fromUtf8(readFile("kit.sfz"));
    // The ranges start at 128 * k / 3 rounded down, 0, 42 and 85, so they cover the 128 keys with
    // no gap or overlap. Each root is the middle of its range rounded down: (42 + 84) / 2 = 63 for
    // b.
    const QStringList expected{"sample=samples/a.wav", "lokey=0 hikey=41 pitch_keycenter=20",
                               "sample=samples/b.wav", "lokey=42 hikey=84 pitch_keycenter=63",
                               "sample=samples/c.wav", "lokey=85 hikey=127 pitch_keycenter=106"};
    // Each search starts where the last one hit, which is what makes the order count. The check
    // inside the loop keeps a miss, -1, from becoming the next start.
    qsizetype at = 0;
    for (const QString& line : expected) {
        at = kit.indexOf(line, at);
        QVERIFY2(at >= 0, qPrintable(line + " in order in:\n" + kit));
    }
    QCOMPARE(kit.count(QStringLiteral("<region>")), 3);
    QVERIFY(!kit.contains(QStringLiteral("loop_continuous")));
}

void TestDelivery::wavLoop_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::newRow("16-bit stereo") << 16 << 2 << kRate;
    QTest::newRow("8-bit mono, odd data") << 8 << 1 << 11025; // 11025 frames: a pad byte
}

// --loop: the samples exactly as without, then the loop, read by two readers.
void TestDelivery::wavLoop() {
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    WorkFolder work;
    ondulo::SampleSettings settings = sound(bits, channels);
    settings.SampleRate = rate;
    makeSound("tone", settings);
    QCOMPARE(render({"-s", "tone.set", "-o", "plain.wav", "tone.bmp"}).code, 0);
    const Run looped =
        render({"-s", "tone.set", "--loop", "--root-key", "48", "-o", "loop.wav", "tone.bmp"});
    QVERIFY2(looped.code == 0, looped.err.constData());
    const QByteArray plain = readFile("plain.wav"), loop = readFile("loop.wav");
    // The first 8 bytes are left out because the RIFF size in them grows with the added chunk. The
    // rest of plain.wav must open loop.wav unchanged, so the loop can only come after the samples.
    QCOMPARE(loop.mid(8, plain.size() - 8), plain.mid(8));
    QCOMPARE(int(u32(loop, 4)), loop.size() - 8);
    QCOMPARE(loop.size() % 2, 0);

    SF_INFO info{};
    SNDFILE* file = sf_open("loop.wav", SFM_READ, &info);
    QVERIFY(file != nullptr);
    SF_INSTRUMENT instrument{};
    QCOMPARE(sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument), SF_TRUE);
    sf_close(file);
    QCOMPARE(int(instrument.basenote), 48);
    // libsndfile's end is one past the last sample, while the listing below shows the end as
    // stored: 11025 here against 11024 there.
    QCOMPARE(instrument.loops[0].end, quint32(rate));

    // Python's soundfile lists the chunks it read: the loop, inclusive, and the root note.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c", "import soundfile; print(soundfile.SoundFile('loop.wav').extra_info)"});
    python.waitForFinished(60000);
    const QString listed = QString::fromUtf8(python.readAllStandardOutput());
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QVERIFY2(listed.contains(QRegularExpression(
                 QString(R"(Type :\s+0\s+Start :\s+0\s+End :\s+%1\b)").arg(rate - 1))),
             qPrintable(listed));
    QVERIFY2(listed.contains(QRegularExpression(R"(Midi Note\s+:\s+48)")), qPrintable(listed));
}

void TestDelivery::loudnessReached_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("target");
    QTest::newRow("-23 LUFS, mono") << 16 << 1 << QStringList{"--loudness", "-23"};
    QTest::newRow("-18.5 LUFS, stereo") << 16 << 2 << QStringList{"--loudness", "-18.5"};
    QTest::newRow("-20 LUFS, 8 bits") << 8 << 1 << QStringList{"--loudness", "-20"};
    QTest::newRow("-1 dBFS sample peak") << 16 << 2 << QStringList{"--peak", "-1"};
    QTest::newRow("-1 dBTP true peak") << 16 << 1 << QStringList{"--peak", "-1", "--true-peak"};
    QTest::newRow("-20 LUFS under -3 dBTP")
        << 16 << 1 << QStringList{"--loudness", "-20", "--peak", "-3", "--true-peak"};
}

// Each file as written, measured by FFmpeg: the loudness within 0.1 LU, the peak within 0.1 dB.
void TestDelivery::loudnessReached() {
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(QStringList, target);
    WorkFolder work;
    makeSound("tone", sound(bits, channels, 440, 30));
    const Run made = render(QStringList{"-s", "tone.set", "-o", "out.wav"} + target << "tone.bmp");
    QVERIFY2(made.code == 0, made.err.constData());
    const Measured got = ffmpegLoudness("out.wav");
    const qsizetype loudness = target.indexOf("--loudness");
    if (loudness >= 0)
        QVERIFY2(std::abs(got.integrated - target[loudness + 1].toDouble()) <= 0.1,
                 qPrintable(QString::number(got.integrated)));
    const qsizetype peak = target.indexOf("--peak");
    // A peak alone is a target, to be met from both sides. Beside a loudness it is only a ceiling,
    // since the loudness settles the gain: for -3, any true peak up to -2.9 passes.
    if (peak >= 0 && loudness < 0) {
        const double measured = target.contains("--true-peak") ? got.truePeak : got.samplePeak;
        QVERIFY2(std::abs(measured - target[peak + 1].toDouble()) <= 0.1,
                 qPrintable(QString::number(measured)));
    } else if (peak >= 0) {
        QVERIFY2(got.truePeak <= target[peak + 1].toDouble() + 0.1,
                 qPrintable(QString::number(got.truePeak)));
    }
}

void TestDelivery::loudnessRefused_data() {
    QTest::addColumn<QStringList>("target");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("why");
    QTest::newRow("clips") << QStringList{"--loudness", "-3"} << false << "would clip";
    QTest::newRow("above the ceiling")
        << QStringList{"--loudness", "-14", "--peak", "-12"} << false << "above the";
    QTest::newRow("silent") << QStringList{"--loudness", "-23"} << true << "silent";
    QTest::newRow("silent, a peak") << QStringList{"--peak", "-1"} << true << "silent";
}

// A level that cannot be reached: our words, exit 1, and no file.
void TestDelivery::loudnessRefused() {
    QFETCH(QStringList, target);
    QFETCH(bool, silent);
    QFETCH(QString, why);
    WorkFolder work;
    makeSound("tone", sound(16, 1, 440, 60), silent ? ondulo::EnvelopeLevels{} : struck());
    const Run made = render(QStringList{"-s", "tone.set", "-o", "out.wav"} + target << "tone.bmp");
    // 1 stands for a sound that could not be made as asked, where optionsRefused expects 2 for a
    // command line that is turned down.
    QCOMPARE(made.code, 1);
    QVERIFY2(made.err.contains(why.toUtf8()), made.err.constData());
    QVERIFY(!QFile::exists("out.wav"));
}

// --json reports what FFmpeg measures of the file, also without a target.
void TestDelivery::jsonMeasures() {
    WorkFolder work;
    makeSound("tone", sound(16, 2));
    const Run made = render({"-s", "tone.set", "--json", "-f", "flac", "tone.bmp"});
    QVERIFY2(made.code == 0, made.err.constData());
    // One picture must give one JSON object: fromJson() returns an empty document if more text
    // follows it, and the figures then read as 0.
    const QJsonObject line = QJsonDocument::fromJson(made.out).object();
    const Measured got = ffmpegLoudness("tone.flac");
    QVERIFY(std::abs(line["loudness_lufs"].toDouble() - got.integrated) <= 0.1);
    QVERIFY(std::abs(line["sample_peak_dbfs"].toDouble() - got.samplePeak) <= 0.1);
    QVERIFY(std::abs(line["true_peak_dbtp"].toDouble() - got.truePeak) <= 0.1);
}

// Variations of a category: its folder, the names, the settings and picture beside each
// sound, pack.json listing them; a second run only with --force.
void TestDelivery::packOfVariations() {
    WorkFolder work;
    QStringList args{"--variations", "3",          "--seed", "5",      "--randomise", "pluck",
                     "--loop",       "--loudness", "-24",    "--pack", "out"};
    const Run made = render(args);
    QVERIFY2(made.code == 0, made.err.constData());
    const QJsonArray sounds =
        QJsonDocument::fromJson(readFile("out/pack.json")).object()["sounds"].toArray();
    QCOMPARE(sounds.size(), 3);
    for (int k = 1; k <= 3; ++k) {
        const QString base = QStringLiteral("pluck/pluck_pluck_%1").arg(k, 2, 10, QLatin1Char('0'));
        const QJsonObject entry = sounds[k - 1].toObject();
        QCOMPARE(entry["sound"].toString(), base + ".wav");
        QCOMPARE(entry["category"].toString(), QStringLiteral("pluck"));
        for (const char* extension : {".wav", ".set", ".bmp"})
            QVERIFY2(QFile::exists("out/" + base + extension), qPrintable(base + extension));
        QVERIFY(std::abs(entry["loudness_lufs"].toDouble() + 24) <= 0.1);
        QVERIFY(std::abs(ffmpegLoudness("out/" + base + ".wav").integrated + 24) <= 0.1);
        QCOMPARE(entry["loop"].toBool(), true);
        QCOMPARE(entry["root_key"].toInt(), 60);
        QVERIFY(entry["seconds"].toDouble() > 0);
        // The settings beside it make the same sound again.
        const Run again = render({"-s", "out/" + base + ".set", "--loudness", "-24", "--loop", "-o",
                                  "again.wav", "out/" + base + ".bmp"});
        QCOMPARE(again.code, 0);
        QCOMPARE(readFile("again.wav"), readFile("out/" + base + ".wav"));
    }
    // The first run's files are still in the folder. `args <<` changes the list itself, so the run
    // with --force has to come last.
    const Run twice = render(args);
    QCOMPARE(twice.code, 1);
    QVERIFY(twice.err.contains("--force"));
    QCOMPARE(render(args << "--force").code, 0);
}

// Pictures of two folders: a folder each, numbered within it.
void TestDelivery::packOfPictures() {
    WorkFolder work;
    QDir().mkpath("drums");
    QDir().mkpath("bells");
    makeSound("drums/kick", sound(16, 1, 60));
    makeSound("drums/snare", sound(16, 1, 200));
    makeSound("bells/small", sound(16, 1, 880));
    // The order drums, bells, drums brings out both rules: pack.json follows the command line, and
    // the count is kept per folder, so snare is 02 although it is the third picture.
    const Run made = render({"-s", "drums/kick.set", "--pack", "kit", "drums/kick.bmp",
                             "bells/small.bmp", "drums/snare.bmp"});
    QVERIFY2(made.code == 0, made.err.constData());
    QStringList listed;
    for (const QJsonValue v :
         QJsonDocument::fromJson(readFile("kit/pack.json")).object()["sounds"].toArray())
        listed << v.toObject()["sound"].toString();
    QCOMPARE(listed, QStringList({"drums/drums_kick_01.wav", "bells/bells_small_01.wav",
                                  "drums/drums_snare_02.wav"}));
    QCOMPARE(readFile("kit/drums/drums_snare_02.bmp"), readFile("drums/snare.bmp"));
    QVERIFY(QFile::exists("kit/bells/bells_small_01.set"));
}

void TestDelivery::optionsRefused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("a loop in FLAC") << QStringList{"--loop", "-f", "flac", "tone.bmp"};
    QTest::newRow("key ranges in a bank")
        << QStringList{"--instrument", "a.sf2", "--key-ranges", "tone.bmp"};
    QTest::newRow("an instrument of another name")
        << QStringList{"--instrument", "a.txt", "tone.bmp"};
    QTest::newRow("a true peak alone") << QStringList{"--true-peak", "tone.bmp"};
    QTest::newRow("a pack and an output") << QStringList{"--pack", "p", "-o", "x.wav", "tone.bmp"};
    QTest::newRow("a loudness above 0") << QStringList{"--loudness", "3", "tone.bmp"};
    QTest::newRow("a root key past 127") << QStringList{"--root-key", "128", "tone.bmp"};
}

void TestDelivery::optionsRefused() {
    QFETCH(QStringList, args);
    WorkFolder work;
    makeSound("tone", sound(16, 1));
    const Run made = render(args);
    QCOMPARE(made.code, 2);
    QVERIFY(made.err.startsWith("ondulo-render: "));
    // Only the two inputs may be there, so a refusal has to come before any output file or pack
    // folder is created.
    QCOMPARE(work.entries(), QStringList({"tone.bmp", "tone.set"}));
}

// Runs the tests under a QCoreApplication, which needs no display. The include below brings in the
// meta-object code that Q_OBJECT needs when the class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDelivery)
#include "test_delivery.moc"

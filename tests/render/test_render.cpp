/*
 * Drives the command-line renderer from outside and judges it by its exit code, its two output
 * streams and the files it leaves. A test sets up a WorkFolder, draws a small picture, saves
 * settings, calls render() with names relative to that folder, then compares bytes or decoded
 * samples. Exit code 0 means done, 1 that some of the work failed, 2 that the command line was
 * refused. Expected lengths follow from the pictures' 441 columns: each column gets the same whole
 * number of frames, so a sound has 441 * (rate * seconds / 441) frames, rounded down. Refusal
 * tests also list the folder before and after the run, so a half-written file left behind fails
 * them.
 */
#include "file_size_limit.h"
#include "picture/bitmap_file.h"
#include "read_only.h"
#include "render_tool.h"
#include "settings/settings_file.h"
#include "work_folder.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Builds the settings the tests start from: one row in use, a 440 Hz tone at 50 %. The values are
// not checked here, which lets failures() save a file with 12 bits and see the renderer refuse it.
ondulo::SampleSettings settings(int bits, int channels, int rate, int duration) {
    ondulo::SampleSettings s;
    s.BitsPerSample = bits;
    s.Channels = channels;
    s.SampleRate = rate;
    s.Duration = duration;
    s.HarmonicCount = 1;
    // The order is frequency in Hz, amplitude in per cent, phase in degrees, and 1 for switched
    // on. Further rows a test uses are filled in the same way.
    s.Harmonics[0] = {440, 50, 0, 1};
    return s;
}

// The strength of `frequency` in channel `channel` over the middle half of a sound (Goertzel):
// away from the edges, where a lossy codec's delay and padding lie.
double strength(const Decoded& d, int channel, double frequency) {
    // Frames 8000 of 32000 would be the first and 24000 the one after the last. In a sound of one
    // second this leaves half a second, which tells frequencies about 2 Hz apart.
    const qint64 first = d.frames / 4, last = 3 * d.frames / 4;
    // The angle the wanted frequency turns per frame, in radians. It need not fit a whole number
    // of turns into the window, so no rounding to a bin takes place.
    const double w = 2 * M_PI * frequency / d.rate;
    double s1 = 0, s2 = 0;
    for (qint64 i = first; i < last; ++i) {
        // Samples are interleaved, so frame i of a channel lies at i * channels + channel. The
        // recurrence keeps only its last two values, and a tone at w makes them grow with each
        // frame.
        const double s0 = d.samples[static_cast<std::size_t>(i * d.channels + channel)] +
                          2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The magnitude is divided by the number of frames, so sounds of different length compare. A
    // steady tone of amplitude A gives about A / 2. Callers use only ratios of two strengths, so
    // the factor does not matter.
    return std::sqrt(s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / double(last - first);
}

// Takes all channels together, so it is one level for the whole sound. Without samples it is 0 /
// 0, a NaN, and the callers' "less than" checks then fail instead of passing.
double rms(const Decoded& d) {
    double sum = 0;
    for (const short v : d.samples)
        sum += double(v) * v;
    // Dividing by the number of samples, not frames, keeps mono and stereo on the same scale.
    return std::sqrt(sum / double(d.samples.size()));
}

// A lossy file, decoded, sounds as the WAV: the same level within a few per cent, and in each
// channel the rows' frequencies stand far above what lies beside them (a codec that distorts
// adds sidebands and overshoots the level).
void compareHeard(const Decoded& got, const Decoded& wav) {
    // The checks in here return only from this helper, not from the test that called it. The
    // failure is still recorded, but the caller goes on with its next line.
    QVERIFY2(std::abs(rms(got) / rms(wav) - 1) < 0.05,
             qPrintable(QString("level %1 against %2").arg(rms(got)).arg(rms(wav))));
    // The highest positive sample only, which is enough for tones that swing evenly about zero.
    // Both sounds must hold samples; formats() compares the frame counts before it calls this.
    const auto peak = [](const Decoded& d) {
        return *std::max_element(d.samples.begin(), d.samples.end());
    };
    // Wider than the 5 % for the level: a single sample decides the peak, while the level averages
    // over the whole sound.
    QVERIFY2(std::abs(double(peak(got)) / peak(wav) - 1) < 0.1,
             qPrintable(QString("peak %1 against %2").arg(peak(got)).arg(peak(wav))));
    // The rows checked are the two formats() puts into its settings, 440 and 1000 Hz. A caller
    // with other rows would measure frequencies that are not in its sound.
    for (int channel = 0; channel < got.channels; ++channel) {
        for (const double row : {440.0, 1000.0}) {
            const double tone = strength(got, channel, row);
            QVERIFY2(std::abs(tone / strength(wav, channel, row) - 1) < 0.05,
                     qPrintable(QString("%1 Hz in channel %2").arg(row).arg(channel)));
            // Over half a second a pure tone leaks at most about 1 / (pi * 38 * 0.5), or 1/60, of
            // its strength to a place 38 Hz away, and less at 100 Hz. The limit of 1/30 therefore
            // leaves the measurement itself room, and what goes beyond it comes from the codec.
            for (const double beside : {row - 38, row + 38, row - 100, row + 100})
                QVERIFY2(strength(got, channel, beside) < tone / 30,
                         qPrintable(QString("%1 Hz beside %2 Hz in channel %3")
                                        .arg(beside)
                                        .arg(row)
                                        .arg(channel)));
        }
    }
}

// Rows whose sine is 1 at every frame: each term is its amplitude of the envelope.
ondulo::SampleSettings constantRows(int first, int second) {
    // 8000 Hz for one second over 441 columns gives 18 whole frames per column, 7938 in all, the
    // count wrapWarning() expects.
    ondulo::SampleSettings s = settings(16, 1, 8000, 1);
    s.HarmonicCount = 2;
    // Frequency 0 keeps the phase where it starts, at 90 degrees, where the sine is 1. Rows of 100
    // and 50 thus add up to a constant 150 % of full scale, and the envelope alone shapes the
    // sound.
    s.Harmonics[0] = {0, first, 90, 1};
    s.Harmonics[1] = {0, second, 90, 1};
    return s;
}

// Draws the picture shared by nearly all tests: a flat black line on white, one black pixel in
// each column. Calls with different paths write the same image, and some tests rely on that when
// they compare files.
void makePicture(const QString& path) {
    // 441 columns divide 11025, 22050 and 44100 without a remainder, so at these rates a second of
    // sound has exactly as many frames as the rate. At 8000 or 48000 Hz some are lost to rounding:
    // 7938 and 47628.
    QImage image(441, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Row 20 of 100, counted from the top, puts the envelope at 80 % of its height. A row of 25 %
    // thus sounds at 20 % of full scale.
    for (int x = 0; x < 441; ++x)
        image.setPixel(x, 20, qRgb(0, 0, 0));
    ondulo::save_bitmap(image, path);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// is not a test: it fills the table for the slot of the same name, which runs once per table row
// and reads it with QFETCH. Column names and types must match between the two. A new test has to
// be declared here or it is never run.
class TestRender : public QObject {
    Q_OBJECT
private slots:
    void writesBesideThePicture();
    void analyse_data();
    void analyse();
    void analyseKeepsNamesAsBytes();
    void analyseSaysACutShortFile();
    void analyseKeepsToTheSettingsRanges_data();
    void analyseKeepsToTheSettingsRanges();
    void analyseRefusesWhatIsNoFile_data();
    void analyseRefusesWhatIsNoFile();
    void usageErrors_data();
    void usageErrors();
    void failures_data();
    void failures();
    void formats_data();
    void formats();
    void batch();
    void outputSide_data();
    void outputSide();
    void silentRowWarnings_data();
    void silentRowWarnings();
    void overridesEqualASettingsFile();
    void overrideRefusals_data();
    void overrideRefusals();
    void wrapWarning_data();
    void wrapWarning();
    void interruptedLeavesNothing_data();
    void interruptedLeavesNothing();
    void withoutSettingsFile();
    void writesSettings();
    void optionForms_data();
    void optionForms();
    void toStandardOutput_data();
    void toStandardOutput();
    void jsonReport();
    void variationsAreReproducible_data();
    void variationsAreReproducible();
    void qualityAndTags_data();
    void qualityAndTags();
    void listsFormatsAndRefusesTheirRates();
    void progressOnATerminal();
    void writeSettingsNeverReplacesAPicture_data();
    void writeSettingsNeverReplacesAPicture();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();
    void standardOutputThatCannotBeWritten_data();
    void standardOutputThatCannotBeWritten();
    void soundsOfNoFrames_data();
    void soundsOfNoFrames();
    void everyDepthHasItsFrames_data();
    void everyDepthHasItsFrames();
    void namesThatAreNotUtf8();
};

// Checks the plain call: the sound goes beside its picture, not into the current folder, with the
// settings taken from default.set in the current folder. The one line on standard output is the
// path as it was given and the number of frames.
void TestRender::writesBesideThePicture() {
    WorkFolder folder;
    QDir(folder.path()).mkdir("pics");
    makePicture(folder.path("pics/bell.bmp"));
    ondulo::SaveSampleSettings(settings(8, 1, 11025, 2), folder.stdPath("default.set"));
    const Run run = render({"pics/bell.bmp"});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QByteArray("pics/bell.wav 22050\n"));
    QVERIFY(run.err.isEmpty()); // no progress when stderr is no terminal
    // One byte per frame at 8 bits mono, 2 * 11025 frames, and 58 bytes for the rest of the file.
    // The size alone shows that depth, channels and duration were taken from the settings.
    QCOMPARE(readFile(folder.path("pics/bell.wav")).size(), 58 + 22050);

    // These settings differ from default.set, which is still there. Four bytes per frame (16 bits,
    // two channels) make 88200 bytes of samples; had default.set been used, there would be 22050.
    ondulo::SaveSampleSettings(settings(16, 2, 22050, 1), folder.stdPath("other.set"));
    const Run second = render({"--settings", "other.set", "--output", "out.wav", "pics/bell.bmp"});
    QCOMPARE(second.code, 0);
    QCOMPARE(readFile(folder.path("out.wav")).size(), 58 + 22050 * 4);
}

void TestRender::variationsAreReproducible_data() {
    // The column holds the arguments that say how variations are made. They come last on the
    // command line, since the mutation's arguments end with its picture.
    QTest::addColumn<QStringList>("how");
    QTest::newRow("randomise") << QStringList{"--randomise", "pluck"};
    QTest::newRow("mutate, rows locked") << QStringList{"--mutate", "--lock", "rows", "start.bmp"};
}

// Each variation is a picture and settings file the window opens, with its sound beside them;
// the same seed from the same start writes the same bytes, another seed other sounds; the
// sound is the one its picture and settings make.
void TestRender::variationsAreReproducible() {
    QFETCH(QStringList, how);
    WorkFolder folder;
    makePicture(folder.path("start.bmp"));
    ondulo::SaveSampleSettings(settings(16, 1, 22050, 1), folder.stdPath("default.set"));
    // Three runs differ only in folder and seed, so a difference between their files can come from
    // nothing else. The lambda takes the relative folder name, which the JSON report then repeats.
    const auto variations = [&](const QString& dir, const QString& seed) {
        return render(QStringList{"--variations", "3", "--seed", seed, "-d", dir, "--json", "-q"} +
                      how);
    };
    // Folders a and b share a seed, folder c has another.
    const Run first = variations("a", "11");
    QCOMPARE(first.code, 0);
    QCOMPARE(variations("b", "11").code, 0);
    QCOMPARE(variations("c", "12").code, 0);
    // The files are named after what the variation started from: the picture start.bmp, or the
    // category given to --randomise. A number of three digits follows, counted from 001.
    const QString name = how.contains("--mutate") ? "start" : "pluck";
    const QStringList files = QDir(folder.path("a")).entryList(QDir::Files, QDir::Name);
    // Three variations with a picture, a settings file and a sound each make nine. The count also
    // guards the loop below, which would pass over an empty list.
    QCOMPARE(files.size(), 9);
    for (const QString& file : files)
        QCOMPARE(readFile(folder.path("b/" + file)), readFile(folder.path("a/" + file)));
    // The pictures are compared and not the settings, because with the rows locked a mutation may
    // leave much of the settings as it was.
    QVERIFY(readFile(folder.path("c/" + name + "-002.bmp")) !=
            readFile(folder.path("a/" + name + "-002.bmp")));
    // The report has one line per variation, so index 1 is the second one, numbered 002.
    const QByteArray line = first.out.split('\n').value(1);
    QVERIFY2(line.contains("\"settings\":\"a/" + name.toUtf8() + "-002.set\""), line);
    // The picture and settings give the sound again.
    QCOMPARE(
        render({"-q", "-s", "a/" + name + "-002.set", "-o", "again.wav", "a/" + name + "-002.bmp"})
            .code,
        0);
    QCOMPARE(readFile(folder.path("again.wav")), readFile(folder.path("a/" + name + "-002.wav")));
    // Run again with another seed into the same folder: the first run's files are kept unless
    // --force is given.
    const QByteArray kept = readFile(folder.path("a/" + name + "-002.bmp"));
    // The first variation already meets a file that is there, so the error names number 001.
    // Number 002 is then compared to show that the run left the later files alone too.
    const Run again = variations("a", "12");
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains(name.toUtf8() + "-001.bmp is there already"), again.err);
    QCOMPARE(readFile(folder.path("a/" + name + "-002.bmp")), kept);
    QCOMPARE(
        render(QStringList{"--variations", "3", "--seed", "12", "-d", "a", "-q", "--force"} + how)
            .code,
        0);
    // Forced, folder a now holds what seed 12 made in folder c. This shows that the files were
    // replaced and that old content has no influence on the new.
    QCOMPARE(readFile(folder.path("a/" + name + "-002.bmp")),
             readFile(folder.path("c/" + name + "-002.bmp")));
    // Only the mutation locks its rows. The folder was just overwritten with seed 12, so this
    // reads a variation of that seed; its rows must still be those of default.set, which `start`
    // repeats.
    if (how.contains("rows")) {
        ondulo::SampleSettings start = settings(16, 1, 22050, 1), got;
        ondulo::LoadSampleSettings(got, folder.stdPath("a/start-001.set"));
        QVERIFY(got.Harmonics == start.Harmonics);
    }
}

void TestRender::analyse_data() {
    QTest::addColumn<QString>("sound");
    // An empty list leaves the file names to the renderer, which then uses the sound's own name
    // with .set and .bmp.
    QTest::addColumn<QStringList>("names"); // --write-settings, --write-picture, or beside it
    QTest::newRow("a FLAC made here, beside it") << "made.flac" << QStringList{};
    QTest::newRow("a WAV made here, files named")
        << "made.wav" << QStringList{"--write-settings", "x.set", "--write-picture", "x.bmp"};
}

// A sound the renderer made is fitted to a settings file and picture that render the same
// bytes again; --json tells the rows; a file that is no sound is refused, and files already
// beside the sound are kept.
void TestRender::analyse() {
    // Makes a full round trip: settings and picture to sound, sound to fitted settings and
    // picture, and these to a sound again. The last sound must equal the first byte for byte, so
    // only a fit that finds the exact values passes.
    QFETCH(QString, sound);
    QFETCH(QStringList, names);
    WorkFolder folder;
    makePicture(folder.path("a.bmp"));
    ondulo::SampleSettings s = settings(16, 2, 22050, 1);
    s.HarmonicCount = 2;
    // The second row has a phase and an amplitude that differ from the first, so swapped or
    // dropped values would show. The same numbers are looked for in the JSON report below.
    s.Harmonics[1] = {1375, 20, 45, 1};
    ondulo::SaveSampleSettings(s, folder.stdPath("default.set"));
    QCOMPARE(render({"-q", "-o", sound, "a.bmp"}).code, 0);
    const Run run = render(QStringList{"--analyse", sound, "--json", "-q"} + names);
    QCOMPARE(run.code, 0);
    // The names the fit wrote to, either beside the sound or as given. The rest of the test reads
    // the results through these two.
    const QString settingsFile = names.isEmpty() ? "made.set" : "x.set";
    const QString picture = names.isEmpty() ? "made.bmp" : "x.bmp";
    QVERIFY2(run.out.contains("\"exact\":true") &&
                 run.out.contains("{\"frequency\":1375,\"amplitude\":20,\"phase\":45}") &&
                 run.out.contains("\"settings\":\"" + settingsFile.toUtf8() + "\""),
             run.out);
    QCOMPARE(render({"-q", "-s", settingsFile, "-o", "again.wav", picture}).code, 0);
    // The sound may have been a FLAC, so the original is rendered once more as WAV. Two files of
    // one format can be compared by their bytes.
    QCOMPARE(render({"-q", "-o", "first.wav", "a.bmp"}).code, 0);
    QCOMPARE(readFile(folder.path("again.wav")), readFile(folder.path("first.wav")));
    // Again, with its files there: kept, and said so.
    const QByteArray kept = readFile(folder.path(settingsFile));
    // Run only without given names, as the refusal is expected to name made.set, the settings file
    // the first run put beside the sound.
    if (names.isEmpty()) {
        const Run again = render({"--analyse", sound});
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains("made.set is there already"), again.err);
        QCOMPARE(readFile(folder.path(settingsFile)), kept);
    }
    // The extension says sound and the content does not, so the refusal has to come from reading
    // the file. No settings file may appear for it.
    writeFile(folder.path("notes.wav"), "a list, not a sound\n");
    const Run refused = render({"--analyse", "notes.wav"});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.startsWith("ondulo-render: notes.wav: not a sound file"), refused.err);
    QVERIFY(!QFile::exists(folder.path("notes.set")));
}

// Two sounds whose names are not UTF-8 and differ in that byte: each analysis writes its files
// under its own name's bytes, and neither takes the other's picture.
void TestRender::analyseKeepsNamesAsBytes() {
    // Goes through the raw bytes of a file name from the command line to the written files. Both
    // names must stay apart: turned into text, the two bad bytes would become the same replacement
    // character, and the second analysis would meet the first one's files.
    WorkFolder folder;
    makePicture(folder.path("a.bmp"));
    ondulo::SaveSampleSettings(settings(16, 1, 11025, 1), folder.stdPath("default.set"));
    QCOMPARE(render({"-q", "-o", "a.wav", "a.bmp"}).code, 0);
    // Paths are built as std::string and handled by std::filesystem from here on, since a QString
    // cannot carry these bytes.
    const std::string dir = folder.stdPath("");
    // Each name's bytes, and as printf's %b writes them: QProcess's arguments are text.
    const std::pair<const char*, const char*> names[] = {{"d\xe9"
                                                          "f",
                                                          "d\\0351f"},
                                                         {"d\xe8"
                                                          "f",
                                                          "d\\0350f"}};
    for (const auto& [name, escaped] : names) {
        std::filesystem::copy_file(dir + "/a.wav", dir + "/" + name + ".wav");
        QProcess shell;
        shell.setWorkingDirectory(folder.path());
        // The shell puts the renderer's path into $0 and the escaped name into $1. With exec the
        // renderer replaces the shell, so the exit code read below is its own.
        shell.start("sh", {"-c", "exec \"$0\" -q --analyse \"$(printf '%b' \"$1\").wav\"",
                           ONDULO_RENDER, QString::fromLatin1(escaped)});
        QVERIFY(shell.waitForFinished(60000));
        QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());
    }
    for (const auto& [name, escaped] : names)
        for (const char* extension : {".set", ".bmp"})
            QVERIFY2(std::filesystem::exists(dir + "/" + name + extension), extension);
    // The bytes ef bf bd are U+FFFD in UTF-8, the character that stands for what cannot be
    // decoded. A file of this name would mean the sound's name had passed through text on its way.
    QVERIFY(!std::filesystem::exists(dir + "/d\xef\xbf\xbd"
                                           "f.bmp"));
}

// A WAV whose data ends before its header says is fitted as far as it goes, and said so.
void TestRender::analyseSaysACutShortFile() {
    // A sound cut in the middle is still worth fitting, so this is a warning with exit code 0, and
    // the settings are written.
    WorkFolder folder;
    makePicture(folder.path("a.bmp"));
    ondulo::SaveSampleSettings(settings(16, 1, 11025, 2), folder.stdPath("default.set"));
    QCOMPARE(render({"-q", "-o", "a.wav", "a.bmp"}).code, 0);
    // A frame is 2 bytes here (16 bits, one channel). Taking away 2 * 11025 bytes leaves 11025 of
    // the 22050 frames, while the header at the start goes on promising all of them.
    writeFile(folder.path("cut.wav"), readFile(folder.path("a.wav")).chopped(2 * 11025));
    const Run run = render({"--analyse", "cut.wav"});
    QCOMPARE(run.code, 0);
    QVERIFY2(run.err.contains("ondulo-render: warning: cut.wav: the file is cut short: its header "
                              "says 22050 frames, 11025 are there"),
             run.err);
    QVERIFY(QFile::exists(folder.path("cut.set")));
}

void TestRender::analyseRefusesWhatIsNoFile_data() {
    QTest::addColumn<QString>("sound");
    QTest::addColumn<QString>("error");
    QTest::newRow("a folder") << "folder.wav"
                              << "ondulo-render: folder.wav: is a folder\n";
    QTest::newRow("no file") << "gone.wav"
                             << "ondulo-render: gone.wav: does not exist\n";
    // Opened, a pipe nobody writes into would hold the reader for ever.
    QTest::newRow("a pipe") << "pipe.wav"
                            << "ondulo-render: pipe.wav: is not a file: a pipe or a device\n";
    // The two float sounds are proper WAV files and open without complaint. They can be refused
    // only by looking at each sample, and the message gives the frame so that it can be found.
    QTest::newRow("samples that are no numbers")
        << "nan.wav"
        << "ondulo-render: nan.wav: frame 700 holds a sample that is not a number (NaN or "
           "infinite)\n";
    QTest::newRow("an infinite sample")
        << "inf.wav"
        << "ondulo-render: inf.wav: frame 700 holds a sample that is not a number (NaN or "
           "infinite)\n";
}

// What is not a sound file is said as the render mode says it, at once, and nothing is written.
void TestRender::analyseRefusesWhatIsNoFile() {
    // All the odd inputs are made for each table row, and the row picks one. The folder listing is
    // thus the same for all of them.
    QFETCH(QString, sound);
    QFETCH(QString, error);
    WorkFolder folder;
    QDir(folder.path()).mkdir("folder.wav");
    // The pipe stays without a writer for the whole test. If the renderer opened it for reading
    // before looking at what it is, it would wait there and the run would not end.
    QCOMPARE(::mkfifo(folder.stdPath("pipe.wav").c_str(), 0600), 0);
    // Float sounds of a tone, one sample at frame 700 not a number.
    for (const auto& [name, odd] :
         {std::pair{"nan.wav", std::nan("")}, std::pair{"inf.wav", -HUGE_VAL}}) {
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 1;
        // Float samples are needed, since NaN and infinity have no counterpart in whole-number
        // samples.
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(folder.stdPath(name).c_str(), SFM_WRITE, &info);
        QVERIFY(file != nullptr);
        std::vector<float> samples(8000);
        for (std::size_t k = 0; k < samples.size(); ++k)
            samples[k] = static_cast<float>(0.5 * std::sin(k * 0.3));
        // One bad sample among 8000 good ones, away from the start, so a check of the first frames
        // alone would miss it. For inf.wav it is minus infinity, which also covers the sign.
        samples[700] = static_cast<float>(odd);
        QCOMPARE(sf_writef_float(file, samples.data(), 8000), sf_count_t{8000});
        sf_close(file);
    }
    const QStringList before = folder.entries();
    const Run run = render({"--analyse", sound});
    QCOMPARE(run.code, 1);
    // The whole of standard error is compared, so a second message or a warning would fail the row
    // as well.
    QCOMPARE(QString::fromUtf8(run.err), error);
    QCOMPARE(folder.entries(), before);
}

void TestRender::analyseKeepsToTheSettingsRanges_data() {
    // A row gives the sound to make and what its fit must be like. The value -100 for lowestDb
    // asks for no quality, for sounds that rows cannot follow; an empty warning means that
    // standard error must be empty.
    QTest::addColumn<int>("rate");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("duration"); // the fitted seconds
    QTest::addColumn<double>("lowestDb");
    QTest::addColumn<QString>("warning");
    QTest::newRow("a constant") << 44100 << 1.0 << "dc" << 1 << -100.0 << "";
    QTest::newRow("a tone over a slow swell") << 44100 << 1.0 << "swell" << 1 << -100.0 << "";
    // 1e30 still fits into a float, whose largest value is about 3.4e38, so the file holds true
    // numbers that are far too loud, and not infinities.
    QTest::newRow("a tone at 1e30")
        << 22050 << 1.0 << "huge" << 1 << 25.0 << "the sound goes beyond full scale; it is fitted";
    // 2 s at 48 kHz: two seconds of settings make 95 697 frames, three hold all 96 000.
    QTest::newRow("2 s at 48 kHz") << 48000 << 2.0 << "tone" << 3 << 25.0 << "";
    // The file has 24000 frames, half a second, but durations are whole seconds. One second is the
    // shortest that holds them, with 47628 frames.
    QTest::newRow("0.5 s at 48 kHz") << 48000 << 0.5 << "tone" << 1 << 25.0 << "";
}

// Whatever a file holds, the fitted rows keep to what settings mean: levels of 0 to 100 %,
// frequencies from 1 Hz to below half the rate, and a sound that never goes beyond full scale
// (never wraps around); a sound beyond full scale is fitted quieter, and said so; the duration
// holds every frame; a fit worse than silence is said to be none.
void TestRender::analyseKeepsToTheSettingsRanges() {
    QFETCH(int, rate);
    QFETCH(double, seconds);
    QFETCH(QString, kind);
    QFETCH(int, duration);
    QFETCH(double, lowestDb);
    QFETCH(QString, warning);
    WorkFolder folder;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(folder.stdPath("in.wav").c_str(), SFM_WRITE, &info);
    QVERIFY(file != nullptr);
    // Lengths are chosen so that the product is whole: 24000, 96000, 44100 or 22050 samples.
    std::vector<float> samples(static_cast<std::size_t>(rate * seconds));
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const double t = static_cast<double>(k) / rate;
        // The tone comes in over the first 10 ms: at 5 ms it is at half its height. The kinds
        // "tone" and "huge" are this tone alone, at 0.4 and at 1e30.
        const double tone = std::sin(2 * M_PI * 440 * t) * std::min(1.0, t / 0.01);
        double v = 0.4 * tone;
        if (kind == "dc")
            v = 0.5;
        else if (kind == "swell")
            v = 0.3 + 0.3 * std::sin(2 * M_PI * 2 * t) + 0.1 * tone;
        else if (kind == "huge")
            v = 1e30 * tone;
        samples[k] = static_cast<float>(v);
    }
    QCOMPARE(sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size())),
             static_cast<sf_count_t>(samples.size()));
    sf_close(file);

    // Without -q, as warnings are part of what is checked. No names are given, so the fit goes to
    // in.set and in.bmp.
    const Run run = render({"--analyse", "in.wav", "--json"});
    QCOMPARE(run.code, 0);
    if (warning.isEmpty())
        QVERIFY2(run.err.isEmpty(), run.err);
    else
        QVERIFY2(run.err.contains(warning.toUtf8()), run.err);
    QJsonParseError error{};
    const QJsonObject fit = QJsonDocument::fromJson(run.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(fit["duration"].toInt(), duration);
    // A gain below 0 dB means the sound was made quieter before the fit. It has to come together
    // with the warning: one without the other would hide a change of level or announce one that
    // did not happen.
    QCOMPARE(fit["input_gain_db"].toDouble() < 0, !warning.isEmpty());
    for (const QJsonValue row : fit["rows"].toArray()) {
        const int amplitude = row["amplitude"].toInt();
        const int frequency = row["frequency"].toInt();
        QVERIFY2(amplitude >= 0 && amplitude <= 100, qPrintable(QString::number(amplitude)));
        // The frequency is doubled instead of halving the rate, so an odd rate loses nothing to
        // whole-number division. At 22050 Hz the highest row allowed is 11024 Hz.
        QVERIFY2(frequency >= 1 && 2 * frequency < rate, qPrintable(QString::number(frequency)));
    }
    // The ranges of single rows do not show what their sum does, so the fit is rendered and the
    // samples themselves are looked at.
    QCOMPARE(render({"-q", "-s", "in.set", "-o", "made.wav", "in.bmp"}).code, 0);
    const std::vector<short> made = decode(folder.path("made.wav")).samples;
    QVERIFY(!made.empty());
    // A sum that passes the top of 16 bits reappears at the bottom, a step of nearly 65536. The
    // limit is three quarters of that. A 440 Hz tone at full scale and 22050 Hz moves by about
    // 4100 per sample, far below it. The difference is computed as int and cannot overflow.
    for (std::size_t k = 1; k < made.size(); ++k)
        QVERIFY2(std::abs(made[k] - made[k - 1]) < 49152, qPrintable(QString::number(k)));
    const QJsonValue snr = fit["snr_db"];
    QVERIFY2(snr.toDouble() >= lowestDb, qPrintable(QString::number(snr.toDouble())));
    // What is said of a fit no better than silence: none.
    const Run said = render({"--analyse", "in.wav", "--force"});
    QCOMPARE(said.code, 0);
    QCOMPARE(said.out.contains("nothing of this sound can be made"), snr.toDouble() <= 0);
}

void TestRender::usageErrors_data() {
    // None of the files named here exist in the work folder. Each row must therefore be refused
    // from the command line alone, before a file is opened; otherwise the error would be about a
    // file and the exit code 1.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no picture") << QStringList{};
    QTest::newRow("--output with two pictures")
        << QStringList{"--output", "x.wav", "a.bmp", "b.bmp"};
    QTest::newRow("unknown format") << QStringList{"--format", "xyz", "a.bmp"};
    QTest::newRow("unknown output extension") << QStringList{"--output", "a.xyz", "a.bmp"};
    QTest::newRow("row 11") << QStringList{"--harmonic", "11=440,20,0", "a.bmp"};
    QTest::newRow("row without phase") << QStringList{"--harmonic", "1=440,20", "a.bmp"};
    QTest::newRow("row switch neither on nor off")
        << QStringList{"--harmonic", "1=440,20,0,yes", "a.bmp"};
    QTest::newRow("unknown option") << QStringList{"--loud", "a.bmp"};
    QTest::newRow("option without value") << QStringList{"a.bmp", "--output"};
    // The output would replace its own input, so this is refused even though the picture is not
    // there to be lost.
    QTest::newRow("output over the picture") << QStringList{"--output", "a.bmp", "a.bmp"};
    // Both pictures would become out/x.wav, and the second would replace the first.
    QTest::newRow("two pictures to one file")
        << QStringList{"--output-dir", "out", "a/x.bmp", "b/x.bmp"};
    // The two spellings name one file, so paths have to be brought to one form before they are
    // compared.
    QTest::newRow("one picture twice") << QStringList{"x.bmp", "./x.bmp"};
    // The name says Ogg and the option says FLAC. The renderer does not choose between them;
    // optionForms_data() has the case where both agree, which is accepted.
    QTest::newRow("--output against --format") << QStringList{"-o", "x.ogg", "-f", "flac", "a.bmp"};
    // No format is given, so the sound would be a WAV, which has no quality to set. The same holds
    // the other way round for --compression with Ogg.
    QTest::newRow("quality for WAV") << QStringList{"--quality", "5", "a.bmp"};
    QTest::newRow("compression for Ogg") << QStringList{"--compression=3", "-f", "ogg", "a.bmp"};
    QTest::newRow("quality 11") << QStringList{"--quality=11", "-f", "mp3", "a.bmp"};
    QTest::newRow("unknown short option") << QStringList{"-x", "a.bmp"};
    QTest::newRow("value for a switch") << QStringList{"--json=yes", "a.bmp"};
    QTest::newRow("short option without value") << QStringList{"a.bmp", "-o"};
    // Variations need a seed from the caller, so that a run can be repeated. A seed made up by the
    // program would have to be noted down from its output.
    QTest::newRow("variations without a seed")
        << QStringList{"--variations", "3", "--mutate", "a.bmp"};
    QTest::newRow("variations, neither mutate nor randomise")
        << QStringList{"--variations", "3", "--seed", "1"};
    QTest::newRow("variations, both") << QStringList{
        "--variations", "3", "--seed", "1", "--mutate", "--randomise", "bell", "a.bmp"};
    QTest::newRow("mutate without a picture")
        << QStringList{"--variations=3", "--seed=1", "--mutate"};
    QTest::newRow("unknown category")
        << QStringList{"--variations=3", "--seed=1", "--randomise=gong"};
    QTest::newRow("unknown lock") << QStringList{"--variations=3", "--seed=1", "--randomise=bell",
                                                 "--lock=rows,colour"};
    QTest::newRow("row 11 locked")
        << QStringList{"--variations=3", "--seed=1", "--randomise=bell", "--lock=row11"};
    // Options that only mean something together with another are refused on their own instead of
    // being passed over in silence. The picture given is otherwise a complete request.
    QTest::newRow("seed without variations") << QStringList{"--seed=1", "a.bmp"};
    QTest::newRow("variations to one output")
        << QStringList{"--variations=3", "--seed=1", "--randomise=bell", "-o", "x.wav"};
    QTest::newRow("negative seed")
        << QStringList{"--variations=3", "--seed=-1", "--randomise=bell"};
    QTest::newRow("analyse with a picture") << QStringList{"--analyse", "a.wav", "a.bmp"};
    // The leading ./ shows that the sound and the settings file are compared as files and not as
    // strings.
    QTest::newRow("analyse over itself")
        << QStringList{"--analyse", "a.wav", "--write-settings", "./a.wav"};
    QTest::newRow("analysis picture not a BMP")
        << QStringList{"--analyse", "a.wav", "--write-picture", "a.png"};
    QTest::newRow("write-picture without analyse") << QStringList{"--write-picture", "a.bmp"};
    // The render mode's rules for outputs hold for the analysis too.
    QTest::newRow("analysis settings over a sound")
        << QStringList{"--analyse", "a.wav", "--write-settings", "other.wav"};
    // Here it is the capital extension .BMP that must be recognised as a picture's name.
    QTest::newRow("analysis settings named as a picture")
        << QStringList{"--analyse", "a.wav", "--write-settings", "x.BMP"};
    QTest::newRow("analysis outputs one file")
        << QStringList{"--analyse", "a.wav", "--write-settings", "x", "--write-picture", "./x"};
    // The values 0, -1 and 11 lie just outside the rows that settings can hold, on both sides.
    QTest::newRow("analysis, no row") << QStringList{"--analyse", "a.wav", "--harmonics", "0"};
    QTest::newRow("analysis, rows below none")
        << QStringList{"--analyse", "a.wav", "--harmonics", "-1"};
    QTest::newRow("analysis, eleven rows")
        << QStringList{"--analyse", "a.wav", "--harmonics", "11"};
}

// Runs in an empty folder and checks the shape of the answer: exit code 2, nothing on standard
// output and exactly two lines on standard error. The wording of the cause is left open, so only
// its prefix is compared.
void TestRender::usageErrors() {
    QFETCH(QStringList, args);
    WorkFolder folder;
    const Run run = render(args);
    QCOMPARE(run.code, 2);
    QVERIFY(run.out.isEmpty());
    // The cause in one line, and where to find help; not the whole usage.
    const QStringList lines = QString::fromUtf8(run.err).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].startsWith("ondulo-render: "), qPrintable(lines[0]));
    QCOMPARE(lines[1], QString("Try 'ondulo-render --help' for more information."));
    // The folder was empty before, so nothing may be in it now, not even an output folder the
    // command line asked for.
    QCOMPARE(folder.entries(), QStringList{});
    QCOMPARE(render({"--help"}).code, 0);
    QVERIFY(render({"--help"}).out.contains("--settings"));
}

void TestRender::failures_data() {
    // The first column is a keyword that failures() turns into some kind of default.set, the
    // second is the picture to render, the third the text standard error must contain.
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("error");
    // Every message names the file it concerns and says what is wrong with it.
    QTest::newRow("short settings")
        << "short"
        << "p.bmp"
        << "ondulo-render: default.set: is not a settings file: 100 bytes, a settings file has "
           "512\n";
    QTest::newRow("empty settings") << "empty"
                                    << "p.bmp"
                                    << "ondulo-render: default.set: is empty\n";
    QTest::newRow("settings are a folder") << "folder"
                                           << "p.bmp"
                                           << "ondulo-render: default.set: is a folder\n";
    QTest::newRow("12 bits in the file")
        << "bits12"
        << "p.bmp"
        << "ondulo-render: default.set: 12 bits per sample are not supported: a sound has 8 or "
           "16 bits\n";
    QTest::newRow("not a bitmap")
        << "ok"
        << "text.bmp"
        << "ondulo-render: text.bmp: is not a BMP picture this program reads: its headers are "
           "not those of a Windows bitmap\n";
    QTest::newRow("picture ends early")
        << "ok"
        << "cut.bmp"
        << "ondulo-render: cut.bmp: is cut short: the file ends inside the picture (5000 bytes)\n";
    QTest::newRow("empty picture") << "ok"
                                   << "empty.bmp"
                                   << "ondulo-render: empty.bmp: is empty\n";
    QTest::newRow("picture is a folder") << "ok"
                                         << "folder.bmp"
                                         << "ondulo-render: folder.bmp: is a folder\n";
    QTest::newRow("no picture") << "ok"
                                << "gone.bmp"
                                << "ondulo-render: gone.bmp: does not exist\n";
    QTest::newRow("picture is a pipe")
        << "ok"
        << "pipe.bmp"
        << "ondulo-render: pipe.bmp: is not a file: a pipe or a device\n";
    QTest::newRow("settings are a pipe")
        << "pipe"
        << "p.bmp"
        << "ondulo-render: default.set: is not a file: a pipe or a device\n";
    // The file p.png is a byte-for-byte copy of a good BMP picture. It is the name that is
    // refused, whatever the content.
    QTest::newRow("not .bmp") << "ok"
                              << "p.png"
                              << "p.png: not a BMP picture: its name must end in .bmp";
    // The picture ro.bmp is in order; its sound would go to ro.wav, which is there already and
    // read-only.
    QTest::newRow("read-only output") << "ok"
                                      << "ro.bmp"
                                      << "File access denied.";
}

void TestRender::failures() {
    QFETCH(QString, settingsFile);
    QFETCH(QString, picture);
    QFETCH(QString, error);
    // Makes the whole set of good and bad files for each row, so that the rows differ only in
    // default.set and in the picture they name.
    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    makePicture(folder.path("ro.bmp"));
    QFile::copy(folder.path("p.bmp"), folder.path("p.png"));
    writeFile(folder.path("text.bmp"), "plain text that is no bitmap at all");
    // Its first bytes are those of a real bitmap, so the headers are accepted and the fault shows
    // only where the pixels end too early.
    writeFile(folder.path("cut.bmp"), readFile(folder.path("p.bmp")).left(5000));
    writeFile(folder.path("ro.wav"), "old");
    writeFile(folder.path("empty.bmp"), "");
    QDir(folder.path()).mkdir("folder.bmp");
    if (settingsFile == "ok")
        ondulo::SaveSampleSettings(settings(16, 1, 11025, 1), folder.stdPath("default.set"));
    else if (settingsFile == "bits12")
        ondulo::SaveSampleSettings(settings(12, 1, 11025, 1), folder.stdPath("default.set"));
    else if (settingsFile == "short")
        writeFile(folder.path("default.set"), QByteArray(100, '\1'));
    else if (settingsFile == "empty")
        writeFile(folder.path("default.set"), "");
    else if (settingsFile == "folder")
        QDir(folder.path()).mkdir("default.set");
    else if (settingsFile == "pipe")
        QCOMPARE(::mkfifo(folder.stdPath("default.set").c_str(), 0600), 0);
    // As with the sounds, opening this pipe would block, since nobody writes into it.
    QCOMPARE(::mkfifo(folder.stdPath("pipe.bmp").c_str(), 0600), 0);
    ReadOnly guard(folder.path("ro.wav"));
    REQUIRE_READ_ONLY(guard);

    // Taken after the last file is made, so a difference after the run can only come from the
    // renderer.
    const QStringList before = folder.entries();
    const Run run = render({picture});
    QCOMPARE(run.code, 1);
    QVERIFY2(QString::fromUtf8(run.err).contains(error), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QCOMPARE(folder.entries(), before);
    // The protected sound must keep its content, as the folder listing would not show that it had
    // been overwritten.
    QCOMPARE(readFile(folder.path("ro.wav")), QByteArray("old"));
}

void TestRender::formats_data() {
    QTest::addColumn<QString>("extension");
    // The major format is what libsndfile reports after opening the file, so it shows the true
    // container and not the extension. Vorbis and Opus both report Ogg there.
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("lossless");
    QTest::newRow("flac 16-bit stereo")
        << "flac" << int(SF_FORMAT_FLAC) << 16 << 2 << 22050 << true;
    QTest::newRow("flac 8-bit") << "flac" << int(SF_FORMAT_FLAC) << 8 << 1 << 11025 << true;
    QTest::newRow("aiff") << "aiff" << int(SF_FORMAT_AIFF) << 16 << 1 << 44100 << true;
    QTest::newRow("aif 8-bit stereo") << "aif" << int(SF_FORMAT_AIFF) << 8 << 2 << 8000 << true;
    QTest::newRow("ogg mono") << "ogg" << int(SF_FORMAT_OGG) << 16 << 1 << 44100 << false;
    QTest::newRow("ogg stereo") << "ogg" << int(SF_FORMAT_OGG) << 16 << 2 << 44100 << false;
    QTest::newRow("opus mono") << "opus" << int(SF_FORMAT_OGG) << 16 << 1 << 48000 << false;
    QTest::newRow("opus stereo") << "opus" << int(SF_FORMAT_OGG) << 16 << 2 << 48000 << false;
    QTest::newRow("mp3 mono") << "mp3" << int(SF_FORMAT_MPEG) << 16 << 1 << 22050 << false;
    QTest::newRow("mp3 stereo") << "mp3" << int(SF_FORMAT_MPEG) << 16 << 2 << 44100 << false;
    QTest::newRow("mp3 8-bit stereo") << "mp3" << int(SF_FORMAT_MPEG) << 8 << 2 << 22050 << false;
}

void TestRender::formats() {
    QFETCH(QString, extension);
    QFETCH(int, major);
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(bool, lossless);
    WorkFolder folder;
    // Renders the same picture as WAV and in the format under test. Lossless formats must give the
    // WAV's samples exactly; lossy ones go to compareHeard().
    makePicture(folder.path("bell.bmp"));
    // Two rows at −14 and −20 dB of full scale.
    ondulo::SampleSettings twoRows = settings(bits, channels, rate, 1);
    // Two rows well below full scale leave a lossy codec room, so an overshoot is not cut off and
    // shows in the peak. With the envelope at 80 %, 25 % becomes 0.2 (-14 dB) and 12 % becomes
    // 0.096 (-20 dB).
    twoRows.HarmonicCount = 2;
    twoRows.Harmonics[0] = {440, 25, 0, 1};
    twoRows.Harmonics[1] = {1000, 12, 0, 1};
    ondulo::SaveSampleSettings(twoRows, folder.stdPath("default.set"));
    QCOMPARE(render({"bell.bmp"}).code, 0);
    const Run run = render({"--format", extension, "bell.bmp"});
    QCOMPARE(run.code, 0);
    const QString name = "bell." + extension;
    // The whole-number division is meant: at 8000 Hz 8000 / 441 is 18, which makes 7938 frames,
    // and at 48000 Hz it is 108, which makes 47628. A sound lasts one second here, so the duration
    // does not appear.
    const qint64 frames = 441 * (rate / 441);
    QCOMPARE(run.out, QString("%1 %2\n").arg(name).arg(frames).toUtf8());
    const Decoded wav = decode(folder.path("bell.wav"));
    const Decoded got = decode(folder.path(name));
    QCOMPARE(got.major, major);
    QCOMPARE(got.rate, rate);
    QCOMPARE(got.channels, channels);
    // Even a lossy format must give back the exact number of frames, without the padding its codec
    // adds. The comparison of samples and levels below relies on it.
    QCOMPARE(got.frames, frames);
    if (lossless)
        QVERIFY(got.samples == wav.samples);
    else
        compareHeard(got, wav);
    // Also by the output's own extension.
    QCOMPARE(render({"--output", "again." + extension, "bell.bmp"}).code, 0);
    QCOMPARE(decode(folder.path("again." + extension)).frames, frames);
}

void TestRender::batch() {
    WorkFolder folder;
    makePicture(folder.path("one.bmp"));
    makePicture(folder.path("two.bmp"));
    writeFile(folder.path("notes.txt"), "not a picture");
    QDir(folder.path()).mkdir("out");
    ondulo::SaveSampleSettings(settings(16, 1, 11025, 1), folder.stdPath("default.set"));
    // Two bad inputs stand between two good ones. The run has to go on after each failure and
    // remember it: the good sounds are written, and the exit code is 1 at the end.
    const Run run = render({"--format", "flac", "--output-dir", "out", "one.bmp", "missing.bmp",
                            "notes.txt", "two.bmp"});
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, QByteArray("out/one.flac 11025\nout/two.flac 11025\n"));
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains("missing.bmp: does not exist"), qPrintable(err));
    QVERIFY2(err.contains("notes.txt: not a BMP picture"), qPrintable(err));
    // Exactly the two sounds, so no empty or partial file is left for the inputs that failed.
    QCOMPARE(QDir(folder.path("out")).entryList(QDir::Files),
             (QStringList{"one.flac", "two.flac"}));
    // All good: exit 0.
    QCOMPARE(render({"one.bmp", "two.bmp"}).code, 0);
    QVERIFY(QFile::exists(folder.path("one.wav")) && QFile::exists(folder.path("two.wav")));
}

void TestRender::outputSide_data() {
    QTest::addColumn<QStringList>("args");
    // The expected code tells two kinds of refusal apart: 1 when the system would not take the
    // file, 2 when the command line itself could not be met.
    QTest::addColumn<QString>("readOnly"); // a folder made read-only first, if any
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("written");
    // Two levels are created at once, as neither sounds nor sounds/new exists.
    QTest::newRow("missing output folder, created")
        << QStringList{"--format", "flac", "--output-dir", "sounds/new", "pics/bell.bmp"} << "" << 0
        << ""
        << "sounds/new/bell.flac";
    QTest::newRow("read-only output folder")
        << QStringList{"--output-dir", "locked", "pics/bell.bmp"} << "locked" << 1
        << "ondulo-render: locked/bell.wav (from pics/bell.bmp): File access denied.\n"
        << "";
    // Only the start of the message is compared, up to the colon after the two names. The words
    // after it are left open.
    QTest::newRow("output is a folder") << QStringList{"--output", "d.wav", "pics/bell.bmp"} << ""
                                        << 1 << "ondulo-render: d.wav (from pics/bell.bmp): "
                                        << "";
    QTest::newRow("clash names both pictures")
        << QStringList{"--output-dir", "out", "pics/bell.bmp", "other/bell.bmp"} << "" << 2
        << "the pictures pics/bell.bmp and other/bell.bmp would both be written to out/bell.wav"
        << "";
}

void TestRender::outputSide() {
    QFETCH(QStringList, args);
    QFETCH(QString, readOnly);
    QFETCH(int, code);
    QFETCH(QString, error);
    QFETCH(QString, written);
    WorkFolder folder;
    // The folder d.wav carries a sound's name on purpose. The folders sounds and out are not made,
    // since the rows that use them are about their creation.
    for (const char* dir : {"pics", "other", "locked", "d.wav"})
        QDir(folder.path()).mkdir(dir);
    makePicture(folder.path("pics/bell.bmp"));
    makePicture(folder.path("other/bell.bmp"));
    ondulo::SaveSampleSettings(settings(16, 1, 8000, 1), folder.stdPath("default.set"));
    // Optional, because only one row needs a read-only folder. It is declared out here so that the
    // guard outlives the `if` and still holds during the run.
    std::optional<ReadOnly> guard;
    if (!readOnly.isEmpty()) {
        guard.emplace(folder.path(readOnly));
        REQUIRE_READ_ONLY(*guard);
    }
    const Run run = render(args);
    QCOMPARE(run.code, code);
    const QString err = QString::fromUtf8(run.err);
    // With no error expected, standard error has to be empty, so an unexpected warning fails the
    // row too.
    QVERIFY2(error.isEmpty() ? err.isEmpty() : err.contains(error), qPrintable(err));
    // One second at 8000 Hz: 18 frames for each of 441 columns.
    if (!written.isEmpty())
        QCOMPARE(decode(folder.path(written)).frames, 7938);
    // Only the clash row names this folder. The clash must be found before output folders are
    // created, or an empty one would be left behind.
    QVERIFY(!QFile::exists(folder.path("out")));
}

void TestRender::silentRowWarnings_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("warning");
    // The settings have one row in use. Row 2 is switched on but beyond that count, so the advice
    // has to be about --harmonics and not about the switch.
    QTest::newRow("row beyond the rows in use")
        << QStringList{"--harmonic", "2=2000,30,0"}
        << "ondulo-render: warning: --harmonic 2: row 2 is not in use, as only 1 rows are; give "
           "--harmonics 2 (or more) to hear it\n";
    // Here the count reaches row 3, but the row is switched off in the settings. A --harmonic
    // without a fourth value leaves the switch as it was.
    QTest::newRow("row switched off in the settings")
        << QStringList{"--harmonics", "3", "--harmonic", "3=2000,30,0"}
        << "ondulo-render: warning: --harmonic 3: row 3 is switched off; end its values with ,on "
           "to hear it\n";
    // The second option gives new values and no switch, so the "off" of the first stays in force.
    // The two options add up; the later one does not reset the row.
    QTest::newRow("switched off, then given without a switch")
        << QStringList{"--harmonic", "1=440,20,0,off", "--harmonic", "1=440,20,0"}
        << "ondulo-render: warning: --harmonic 1: row 1 is switched off; end its values with ,on "
           "to hear it\n";
    QTest::newRow("heard") << QStringList{"--harmonics", "2", "--harmonic", "2=2000,30,0"} << "";
    QTest::newRow("switched on") << QStringList{"--harmonics", "3", "--harmonic", "3=2000,30,0,on"}
                                 << "";
    QTest::newRow("quiet") << QStringList{"--quiet", "--harmonic", "2=2000,30,0"} << "";
}

void TestRender::silentRowWarnings() {
    QFETCH(QStringList, args);
    QFETCH(QString, warning);
    WorkFolder folder;
    makePicture(folder.path("bell.bmp"));
    ondulo::SampleSettings s = settings(16, 1, 8000, 1);
    // Row 2 is switched on although only one row is in use. That separates the two reasons for
    // silence: row 2 lacks the count, row 3 the switch.
    s.Harmonics[1].Enabled = 1; // row 3 stays off
    ondulo::SaveSampleSettings(s, folder.stdPath("default.set"));
    const Run run = render(args << "bell.bmp");
    QCOMPARE(run.code, 0);
    // The whole of standard error is compared, so the cases without a warning also show that
    // nothing else is said. The exit code is 0 either way.
    QCOMPARE(QString::fromUtf8(run.err), warning);
}

void TestRender::overridesEqualASettingsFile() {
    WorkFolder folder;
    makePicture(folder.path("bell.bmp"));
    ondulo::SaveSampleSettings(settings(16, 1, 11025, 1), folder.stdPath("default.set"));
    // Depth, channels, rate, duration, row count and first row all differ from default.set. An
    // option that was ignored would change the bytes of the sound.
    ondulo::SampleSettings wanted = settings(8, 2, 22050, 2);
    wanted.HarmonicCount = 3;
    wanted.Harmonics[0] = {300, 30, 45, 1};
    // Row 3 is within the count and switched off, to match the ",off" on the command line. Row 2
    // is left as settings() made it in both files, so it needs no option.
    wanted.Harmonics[2] = {900, 10, 90, 0};
    ondulo::SaveSampleSettings(wanted, folder.stdPath("wanted.set"));
    QCOMPARE(render({"--settings", "wanted.set", "--output", "file.wav", "bell.bmp"}).code, 0);
    // The value $3 is hexadecimal for 3; the dollar sign is accepted as a prefix.
    const Run run = render({"--rate", "22050", "--duration", "2", "--channels", "2", "--bits", "8",
                            "--harmonics", "$3", "--harmonic", "1=300,30,45", "--harmonic",
                            "3=900,10,90,off", "--output", "overridden.wav", "bell.bmp"});
    QCOMPARE(run.code, 0);
    QCOMPARE(readFile(folder.path("overridden.wav")), readFile(folder.path("file.wav")));
    QCOMPARE(readFile(folder.path("default.set")).size(), 512); // the file is only read
}

void TestRender::overrideRefusals_data() {
    // Code 2 stands for a value that cannot be read as a number of 32 bits. Code 1 stands for a
    // number that was read but makes no sound the renderer can write.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    // Positions count from 1, so the a in 44a is at 3.
    QTest::newRow("faulty rate") << QStringList{"--rate", "44a"} << 2
                                 << "--rate 44a: not a number: 'a' at position 3 is not a digit";
    // The message quotes only the faulty part, 2x, and not the whole row, and counts the position
    // within that part.
    QTest::newRow("faulty amplitude")
        << QStringList{"--harmonic", "2=440,2x,0"} << 2
        << "--harmonic 2x: not a number: 'x' at position 2 is not a digit";
    QTest::newRow("rate beyond 32 bits")
        << QStringList{"--rate", "99999999999"} << 2 << "--rate 99999999999: out of range";
    // 2147483647 is the largest signed 32-bit number, and this is one more. Read without a check
    // it would turn into a negative duration.
    QTest::newRow("just past 32 bits")
        << QStringList{"--duration", "2147483648"} << 2 << "--duration 2147483648: out of range";
    // Nine hexadecimal digits are 36 bits, so cutting off the top would leave 23456789, a
    // different rate that could pass unnoticed.
    QTest::newRow("hexadecimal beyond 32 bits")
        << QStringList{"--rate", "$123456789"} << 2 << "--rate $123456789: out of range";
    QTest::newRow("hexadecimal without digits")
        << QStringList{"--rate", "0x"} << 2 << "--rate 0x: no number";
    QTest::newRow("empty") << QStringList{"--channels", ""} << 2 << "--channels : no number";
    QTest::newRow("12 bits") << QStringList{"--bits", "12"} << 1
                             << "12 bits per sample are not supported";
    // The minus sign is read as part of a number, so this is no usage error; the value is refused
    // when the settings are looked at.
    QTest::newRow("negative duration")
        << QStringList{"--duration", "-3"} << 1 << "a duration of -3 s is not possible";
    // No rate is given here: the 44100 Hz come from default.set. The format's rule applies to the
    // settings in effect, wherever they come from.
    QTest::newRow("opus at 44100 Hz")
        << QStringList{"--format", "opus"} << 1 << "Ogg Opus takes only the rates";
    QTest::newRow("flac above its limit")
        << QStringList{"--format", "flac", "--rate", "655351"} << 1
        << "FLAC takes the rates 1 to 655350 Hz, not 655351 Hz";
    QTest::newRow("vorbis above its limit")
        << QStringList{"--format", "ogg", "--rate", "256000"} << 1
        << "Ogg Vorbis takes the rates 1 to 200000 Hz, not 256000 Hz";
}

void TestRender::overrideRefusals() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, error);
    WorkFolder folder;
    makePicture(folder.path("bell.bmp"));
    ondulo::SaveSampleSettings(settings(16, 1, 44100, 1), folder.stdPath("default.set"));
    const QStringList before = folder.entries();
    const Run run = render(args << "bell.bmp");
    QCOMPARE(run.code, code);
    QVERIFY2(QString::fromUtf8(run.err).contains(error), run.err.constData());
    QCOMPARE(folder.entries(), before);
}

void TestRender::wrapWarning_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<QString>("warning");
    // 150 % over a full envelope: every frame but the 13 lowest of the rising first node.
    QTest::newRow("wraps")
        << 100 << 50 << false
        << "ondulo-render: warning: bell.wav: 7925 of 7938 samples wrapped around the sample "
           "range (peak 150 % of full scale) and sound distorted\n";
    QTest::newRow("quiet") << 100 << 50 << true << "";
    // 60 and 40 add up to exactly 100 %, the highest sum that must not count as wrapped.
    QTest::newRow("in range") << 60 << 40 << false << "";
}

void TestRender::wrapWarning() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, quiet);
    QFETCH(QString, warning);
    WorkFolder folder;
    // Black only along the top row: the envelope stands at full height in every column.
    QImage full(441, 100, QImage::Format_RGB32);
    full.fill(Qt::white);
    for (int x = 0; x < 441; ++x)
        full.setPixel(x, 0, qRgb(0, 0, 0));
    ondulo::save_bitmap(full, folder.path("bell.bmp"));
    ondulo::SaveSampleSettings(constantRows(first, second), folder.stdPath("default.set"));
    const Run run = render(quiet ? QStringList{"--quiet", "bell.bmp"} : QStringList{"bell.bmp"});
    QCOMPARE(run.code, 0);
    QCOMPARE(QString::fromUtf8(run.err), warning);
    // A sound that wraps is still written and reported as usual; the warning changes neither the
    // line nor the exit code.
    QCOMPARE(run.out, QByteArray("bell.wav 7938\n"));
}

void TestRender::interruptedLeavesNothing_data() {
    // The first three signals can be caught and cleaned up after. SIGKILL cannot, so with it
    // nothing the program does at the end can help: an unfinished file must not have a name in the
    // folder while it is being written.
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGKILL") << SIGKILL;
}

void TestRender::interruptedLeavesNothing() {
    QFETCH(int, signal);
    WorkFolder folder;
    makePicture(folder.path("bell.bmp"));
    // An earlier result under the same name. It must survive, so the new sound may take over the
    // name only when it is complete.
    writeFile(folder.path("bell.flac"), "the previous sound");
    // Half an hour of stereo sound to FLAC: seconds of work, stopped early.
    ondulo::SaveSampleSettings(settings(16, 2, 44100, 1800), folder.stdPath("default.set"));
    const QStringList before = folder.entries();
    QProcess process;
    process.start(ONDULO_RENDER, {"--format", "flac", "bell.bmp"});
    QVERIFY(process.waitForStarted());
    QTest::qWait(500);
    // Without this check a renderer that had already finished, or failed at once, would make the
    // rest of the test say nothing about interruption.
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(process.waitForFinished(20000));
    // QProcess reports CrashExit when a signal ended the process. A renderer that catches SIGINT
    // to clean up and then calls exit() would fail here; it has to end by the signal itself.
    QCOMPARE(process.exitStatus(), QProcess::CrashExit); // ended by the signal, as a shell sees it
    QCOMPARE(folder.entries(), before);
    QCOMPARE(readFile(folder.path("bell.flac")), QByteArray("the previous sound"));
}

// Without a settings file: the first start's settings, said once; a settings file named but
// missing is an error.
void TestRender::withoutSettingsFile() {
    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    const Run run = render({"p.bmp"});
    QCOMPARE(run.code, 0);
    // The note must be the only thing on standard error, and the run still counts as a success.
    QCOMPARE(run.err, QByteArray("ondulo-render: no default.set here: using the first-start "
                                 "settings\n"));
    QCOMPARE(run.out, QByteArray("p.wav 44100\n"));
    // Saved to a file and used from there, the first-start settings must give the same sound. That
    // ties the renderer's fallback to the function the test calls.
    ondulo::SaveSampleSettings(ondulo::first_start_settings(), folder.stdPath("first.set"));
    QCOMPARE(render({"-q", "-s", "first.set", "-o", "with.wav", "p.bmp"}).code, 0);
    QCOMPARE(readFile(folder.path("p.wav")), readFile(folder.path("with.wav")));
    QVERIFY(render({"-q", "-o", "quiet.wav", "p.bmp"}).err.isEmpty());
    // A file asked for by name is not replaced by the fallback, as the sound would then be made
    // from settings the caller did not choose.
    const Run missing = render({"--settings", "none.set", "-o", "x.wav", "p.bmp"});
    QCOMPARE(missing.code, 1);
    QVERIFY2(missing.err.contains("none.set: does not exist"), missing.err.constData());
    QVERIFY(!QFile::exists(folder.path("x.wav")));
}

// The settings in effect, as a file the window opens: alone, or beside a sound.
void TestRender::writesSettings() {
    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    // No picture is given, which is accepted when --write-settings asks for a file. The folder has
    // no default.set, so the options change the first-start settings.
    const Run alone = render({"--rate=22050", "--harmonics", "2", "--harmonic", "2=660,30,90,on",
                              "--write-settings", "made.set"});
    QCOMPARE(alone.code, 0);
    QVERIFY(alone.out.isEmpty());
    QCOMPARE(folder.entries(), (QStringList{"made.set", "p.bmp"}));
    ondulo::SampleSettings expected = ondulo::first_start_settings();
    expected.SampleRate = 22050;
    expected.HarmonicCount = 2;
    expected.Harmonics[1] = {660, 30, 90, 1};
    // The bytes are compared, not the loaded values, so unused parts of the 512 bytes must agree
    // too. QByteArray copies them within this statement, while the array encode_settings()
    // returned still exists.
    QCOMPARE(readFile(folder.path("made.set")),
             QByteArray(reinterpret_cast<const char*>(ondulo::encode_settings(expected).data()),
                        ondulo::kSettingsFileSize));
    // From it, with a change and a picture: both written, and the sound is the file's.
    const Run both = render({"-s", "made.set", "--duration", "2", "--write-settings", "two.set",
                             "-o", "a.wav", "p.bmp"});
    QCOMPARE(both.code, 0);
    QCOMPARE(both.out, QByteArray("a.wav 44100\n"));
    QCOMPARE(render({"-s", "two.set", "-o", "b.wav", "p.bmp"}).code, 0);
    QCOMPARE(readFile(folder.path("a.wav")), readFile(folder.path("b.wav")));
    // Settings that make no sound are not written.
    const Run refused = render({"--bits", "12", "--write-settings", "bad.set"});
    QCOMPARE(refused.code, 1);
    QVERIFY(!QFile::exists(folder.path("bad.set")));
}

void TestRender::optionForms_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("written");
    // The output names end in .flac while the renderer's own choice would be WAV, so a form that
    // is misread gives another file or none.
    QTest::newRow("-o FILE") << QStringList{"-o", "x.flac", "p.bmp"} << "x.flac";
    QTest::newRow("-oFILE") << QStringList{"-ox.flac", "p.bmp"} << "x.flac";
    QTest::newRow("--output=FILE") << QStringList{"--output=x.flac", "p.bmp"} << "x.flac";
    QTest::newRow("-f and -d") << QStringList{"-f", "flac", "-d", "out", "p.bmp"} << "out/p.flac";
    // Short options can be joined: in -qd the q takes no value, and the d takes the next argument
    // as its own.
    QTest::newRow("--format=EXT, -qd DIR")
        << QStringList{"--format=flac", "-qd", "out", "p.bmp"} << "out/p.flac";
    QTest::newRow("agreeing -o and -f")
        << QStringList{"-f", "flac", "-o", "x.flac", "p.bmp"} << "x.flac";
    // After -- an argument is a picture even if it begins with a dash. Without it, -p.bmp would be
    // read as options.
    QTest::newRow("-- before a dashed picture")
        << QStringList{"-f", "flac", "--", "-p.bmp"} << "-p.flac";
    // The extension is recognised in capitals, and the name before it keeps its case in the
    // output.
    QTest::newRow("capital extension") << QStringList{"-f", "flac", "BELL.BMP"} << "BELL.flac";
}

void TestRender::optionForms() {
    QFETCH(QStringList, args);
    QFETCH(QString, written);
    WorkFolder folder;
    // All three pictures exist in each row, so a wrong reading of the arguments would still find a
    // picture. The reported name is what tells them apart.
    for (const char* name : {"p.bmp", "-p.bmp", "BELL.BMP"})
        makePicture(folder.path(name));
    ondulo::SaveSampleSettings(settings(16, 1, 11025, 1), folder.stdPath("default.set"));
    const Run run = render(args);
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, (written + " 11025\n").toUtf8());
    QCOMPARE(decode(folder.path(written)).frames, 11025);
}

void TestRender::toStandardOutput_data() {
    QTest::addColumn<QString>("format");
    QTest::newRow("wav") << "wav";
    QTest::newRow("ogg") << "ogg";
    QTest::newRow("opus") << "opus";
}

// -o - writes the sound to a pipe, and every message to standard error.
void TestRender::toStandardOutput() {
    QFETCH(QString, format);
    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    ondulo::SaveSampleSettings(settings(16, 2, 48000, 1), folder.stdPath("default.set"));
    const Run piped = render({"-o", "-", "-f", format, "p.bmp"});
    QCOMPARE(piped.code, 0);
    // The usual line of name and frame count moves to standard error, with the dash as the name.
    // On standard output it would end up inside the sound. The count is 108 * 441.
    QCOMPARE(piped.err, QByteArray("- 47628\n"));
    QCOMPARE(render({"-o", "file." + format, "p.bmp"}).code, 0);
    if (format == "wav") {
        // A WAV through a pipe must equal the one written to a file. That includes the sizes in
        // its header, which have to be known before the first sample, as a pipe does not let the
        // writer go back.
        QCOMPARE(piped.out, readFile(folder.path("file.wav")));
    } else {
        // The Ogg formats are compared as decoded sound and not byte by byte: same shape, same
        // length, and a level within 5 %.
        writeFile(folder.path("piped." + format), piped.out);
        const Decoded got = decode(folder.path("piped." + format));
        QCOMPARE(got.channels, 2);
        QCOMPARE(got.rate, 48000);
        QCOMPARE(got.frames, 47628);
        QVERIFY(std::abs(rms(got) / rms(decode(folder.path("file." + format))) - 1) < 0.05);
    }
    // A format that goes back to its start cannot go into a pipe.
    const Run flac = render({"-o", "-", "-f", "flac", "p.bmp"});
    // This is a fault of the command line, known before any work, so the code is 2 and no byte has
    // gone into the pipe.
    QCOMPARE(flac.code, 2);
    QVERIFY(flac.out.isEmpty());
    QVERIFY2(flac.err.contains("FLAC cannot be written to a pipe"), flac.err.constData());
}

// One JSON object per picture, failures included.
void TestRender::jsonReport() {
    WorkFolder folder;
    makePicture(folder.path("a.bmp"));
    writeFile(folder.path("bad.bmp"), "not a bitmap");
    ondulo::SampleSettings s = settings(8, 2, 11025, 2);
    // Four times the amplitude settings() gives. The value is beyond 100 % and still accepted, so
    // the report has wrapped samples and a peak to show.
    s.Harmonics[0].Amplitude = 200; // sums wrap around
    ondulo::SaveSampleSettings(s, folder.stdPath("default.set"));
    const Run run = render({"--json", "-q", "a.bmp", "bad.bmp"});
    QCOMPARE(run.code, 1);
    const QList<QByteArray> lines = run.out.split('\n');
    // Splitting "a\nb\n" at the newlines gives three parts, the last one empty.
    QCOMPARE(lines.size(), 3); // two objects and the last newline
    QJsonParseError error{};
    const QJsonObject a = QJsonDocument::fromJson(lines[0], &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(a["picture"].toString(), QString("a.bmp"));
    QCOMPARE(a["output"].toString(), QString("a.wav"));
    QCOMPARE(a["format"].toString(), QString("wav"));
    QCOMPARE(a["sample_rate"].toInt(), 11025);
    QCOMPARE(a["channels"].toInt(), 2);
    QCOMPARE(a["bits"].toInt(), 8);
    QCOMPARE(a["frames"].toInt(), 22050);
    QCOMPARE(a["seconds"].toDouble(), 2.0);
    QVERIFY(a["wrapped_samples"].toInt() > 0);
    // The sums' peak: 200 % over an envelope at 80 %.
    QVERIFY2(a["peak_percent"].toInt() >= 155 && a["peak_percent"].toInt() <= 160,
             qPrintable(QString::number(a["peak_percent"].toInt())));
    // isNull() is true only for a key that is there with the value null; a key left out would be
    // undefined and fail. Readers can thus rely on finding the key in both cases.
    QVERIFY(a["error"].isNull());
    // Each object has the code for its own picture, so this one says 0 although the whole run
    // ended with 1.
    QCOMPARE(a["exit"].toInt(), 0);
    const QJsonObject bad = QJsonDocument::fromJson(lines[1], &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(bad["picture"].toString(), QString("bad.bmp"));
    QCOMPARE(bad["error"].toString(),
             QString("is not a BMP picture this program reads: its headers are not those of a "
                     "Windows bitmap"));
    QVERIFY(bad["frames"].isNull());
    QCOMPARE(bad["exit"].toInt(), 1);
    QVERIFY(!bad["exit_meaning"].toString().isEmpty());
}

void TestRender::qualityAndTags_data() {
    QTest::addColumn<QString>("format");
    // The arguments for the two ends of the format's own scale. For AIFF both lists are empty: it
    // has no such setting, and only its tags are checked.
    QTest::addColumn<QStringList>("low");
    QTest::addColumn<QStringList>("high");
    QTest::newRow("flac") << "flac" << QStringList{"--compression", "0"}
                          << QStringList{"--compression", "8"};
    QTest::newRow("ogg") << "ogg" << QStringList{"--quality", "1"} << QStringList{"--quality", "9"};
    QTest::newRow("opus") << "opus" << QStringList{"--quality", "1"}
                          << QStringList{"--quality", "9"};
    QTest::newRow("mp3") << "mp3" << QStringList{"--quality", "0"}
                         << QStringList{"--quality", "10"};
    QTest::newRow("aiff") << "aiff" << QStringList{} << QStringList{};
}

// The setting changes the file as it should (more quality, a larger file; more compression,
// a smaller one), and the tags, Cyrillic too, read back with a reader of their own.
void TestRender::qualityAndTags() {
    QFETCH(QString, format);
    QFETCH(QStringList, low);
    QFETCH(QStringList, high);
    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    // Three seconds with three rows, so that the setting has something to work on and the sizes
    // differ by more than the tags add.
    ondulo::SampleSettings s = settings(16, 2, 48000, 3);
    s.HarmonicCount = 3;
    s.Harmonics[1] = {1234, 20, 0, 1};
    s.Harmonics[2] = {5678, 10, 0, 1};
    ondulo::SaveSampleSettings(s, folder.stdPath("default.set"));
    // Only the second file gets tags, which make it a little larger. For FLAC this works against
    // the check, since the better compressed file has to be smaller in spite of them.
    QCOMPARE(render(low + QStringList{"-o", "low." + format, "p.bmp"}).code, 0);
    QCOMPARE(render(high + QStringList{"-o", "high." + format, "--title", "Колокол", "--artist",
                                       "Мастер звука", "--comment", "a, b", "p.bmp"})
                 .code,
             0);
    const qint64 lowSize = QFileInfo(folder.path("low." + format)).size();
    const qint64 highSize = QFileInfo(folder.path("high." + format)).size();
    if (format == "flac")
        QVERIFY2(highSize < lowSize, qPrintable(QString("%1 %2").arg(lowSize).arg(highSize)));
    else if (!low.isEmpty())
        QVERIFY2(highSize > lowSize, qPrintable(QString("%1 %2").arg(lowSize).arg(highSize)));

    QProcess reader;
    // The tags are read by a separate Python script and not by the library that may have written
    // them, so a mistake shared by writer and reader would show. It prints a JSON object.
    reader.start("/usr/bin/python3", {READ_TAGS, folder.path("high." + format)});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitCode(), 0);
    const QJsonObject tags = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    QCOMPARE(tags["title"].toString(), QString("Колокол"));
    QCOMPARE(tags["artist"].toString(), QString("Мастер звука"));
    // The comma must come through as text and not split the comment in two.
    QCOMPARE(tags["comment"].toString(), QString("a, b"));
    QCOMPARE(tags["software"].toString(), QString("Ondulo " ONDULO_VERSION));
    QVERIFY(tags["utf8"].toBool());
    // Only some formats store their tags as ID3, so the version is checked where the script
    // reports one.
    if (tags.contains("id3_version"))
        QCOMPARE(tags["id3_version"].toInt(), 4);
    // The sound is still whole behind the tags.
    const Decoded sound = decode(folder.path("high." + format));
    // The settings make 326 * 441 = 143766 frames, and 141952 is the least accepted. The slack is
    // for a codec's padding; a reader that took tags for sound, or lost part of it, would miss by
    // more.
    QVERIFY2(sound.frames >= 3 * 48000 - 2048, qPrintable(QString::number(sound.frames)));
}

// Every format with its rates; a rate a format cannot take is refused before anything is made.
void TestRender::listsFormatsAndRefusesTheirRates() {
    const Run list = render({"--list-formats"});
    QCOMPARE(list.code, 0);
    const QStringList lines = QString::fromUtf8(list.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 7);
    // The blank after the extension is needed: without it a search for "aif" would also find the
    // line for "aiff". An extension that is not listed gives an empty string, on which the checks
    // below fail.
    const auto line = [&lines](const QString& extension) {
        for (const QString& l : lines)
            if (l.startsWith(extension + " "))
                return l;
        return QString();
    };
    QVERIFY(line("wav").contains("lossless") && line("wav").contains("any"));
    QVERIFY(line("flac").contains("lossless"));
    QVERIFY(line("ogg").contains("lossy"));
    // Rates end the line, so endsWith() shows that the list is complete at its end, with no
    // further rate after it.
    QVERIFY(line("opus").contains("lossy") &&
            line("opus").endsWith("8000, 12000, 16000, 24000, 48000"));
    QVERIFY(line("mp3").endsWith("8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000"));

    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    // The folder has no settings file, so the run starts from the first-start settings, and only
    // the rate given here is at fault. The message has to list what would be accepted instead.
    const Run run = render({"-f", "mp3", "--rate", "96000", "p.bmp"});
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains("MP3 takes only the rates 8000, 11025, 12000, 16000, 22050, "
                              "24000, 32000, 44100, 48000 Hz, not 96000 Hz"),
             run.err.constData());
    QCOMPARE(folder.entries(), QStringList{"p.bmp"});
}

// On a terminal: which picture of how many, and Ctrl+C leaves the prompt on a fresh line.
void TestRender::progressOnATerminal() {
    WorkFolder folder;
    makePicture(folder.path("a.bmp"));
    makePicture(folder.path("b.bmp"));
    // Half an hour of stereo FLAC each: seconds of work, stopped early.
    ondulo::SaveSampleSettings(settings(16, 2, 44100, 1800), folder.stdPath("default.set"));
    int terminal = -1;
    // Gives the child a terminal of its own as standard input, output and error, and leaves the
    // parent the other end in `terminal`. Through an ordinary pipe the renderer shows no progress,
    // as writesBesideThePicture() checks.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    QVERIFY(child >= 0);
    if (child == 0) {
        ::execl(ONDULO_RENDER, ONDULO_RENDER, "-f", "flac", "a.bmp", "b.bmp", nullptr);
        ::_exit(127);
    }
    // Read what the terminal shows until `enough` says so or a deadline passes.
    QByteArray shown;
    const auto readUntil = [&](const std::function<bool()>& enough, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!enough() && clock.elapsed() < ms) {
            pollfd ready{terminal, POLLIN, 0};
            // Waiting at most 50 ms at a time lets the loop look at the clock again, so a silent
            // child cannot hold it past the deadline.
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            // End of file, or the error Linux gives once the child's side of the terminal is
            // closed. Either way nothing more will come.
            if (n <= 0)
                break;
            shown.append(buffer, n);
        }
    };
    // Waits for a percentage that begins with 1, so the work is truly under way when the signal is
    // sent. Up to 20 s are allowed for slow machines.
    readUntil([&] { return shown.contains("[1/2] a.bmp 1"); }, 20000);
    QVERIFY2(shown.contains("[1/2] a.bmp "), shown.constData());
    ::kill(child, SIGINT);
    int status = 0;
    // A condition that is not met reads on until the child has closed the terminal or a second has
    // passed. This has to come before the terminal is closed, since the newline checked below is
    // among the last things written.
    readUntil([] { return false; }, 1000);
    QCOMPARE(::waitpid(child, &status, 0), child);
    ::close(terminal);
    // As in interruptedLeavesNothing(), the process must end by the signal itself, so that a
    // calling shell can see it was interrupted.
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
    // The terminal turns the newline into a carriage return and a newline, which still ends in
    // "\n". Without it the shell's prompt would stand behind the half-finished progress line.
    QVERIFY2(shown.endsWith("\n"), shown.right(40).constData());
    QCOMPARE(folder.entries(), (QStringList{"a.bmp", "b.bmp", "default.set"}));
}

void TestRender::writeSettingsNeverReplacesAPicture_data() {
    QTest::addColumn<QStringList>("args");
    // A shell's *.bmp puts the first picture after --write-settings.
    QTest::newRow("*.bmp") << QStringList{"--write-settings", "a.bmp", "b.bmp"};
    QTest::newRow("the picture itself") << QStringList{"--write-settings", "a.bmp", "a.bmp"};
    // The name b.bmp.set does not end in .bmp, so the extension says nothing here; the paths have
    // to be resolved to see that they meet.
    QTest::newRow("by another path")
        << QStringList{"--write-settings", "sub/../b.bmp.set", "b.bmp.set"};
    // The two names have no path in common. Only the file itself, as the system identifies it,
    // shows that writing one would destroy the other.
    QTest::newRow("a hard link") << QStringList{"--write-settings", "link.set", "b.bmp.set"};
    QTest::newRow("a sound's name") << QStringList{"--write-settings", "a.wav", "a.bmp"};
}

// The settings file is written first: over an input, or over a picture the shell named, it
// would destroy it. Refused before anything is written.
void TestRender::writeSettingsNeverReplacesAPicture() {
    QFETCH(QStringList, args);
    WorkFolder folder;
    makePicture(folder.path("a.bmp"));
    makePicture(folder.path("b.bmp"));
    // A picture under a settings file's name. Its name would be refused as a picture too, and the
    // expected error shows that --write-settings is looked at first.
    QFile::copy(folder.path("b.bmp"), folder.path("b.bmp.set"));
    QVERIFY(::link(folder.stdPath("b.bmp.set").c_str(), folder.stdPath("link.set").c_str()) == 0);
    // The folder must exist, or the system could not resolve sub/../b.bmp.set.
    QDir(folder.path()).mkdir("sub");
    const QByteArray picture = readFile(folder.path("a.bmp"));
    const QStringList before = folder.entries();
    const Run run = render(QStringList{"-q"} + args);
    QCOMPARE(run.code, 2);
    QVERIFY2(run.err.startsWith("ondulo-render: --write-settings"), run.err.constData());
    QCOMPARE(folder.entries(), before);
    // All three hold the same image, two drawn by makePicture() and one copied, so a single set of
    // bytes serves for the comparison.
    for (const char* name : {"a.bmp", "b.bmp", "b.bmp.set"})
        QCOMPARE(readFile(folder.path(name)), picture);
}

void TestRender::fullDiskKeepsTheOldFile_data() {
    QTest::addColumn<QString>("format");
    for (const char* format : {"wav", "flac", "aiff", "ogg", "opus", "mp3"})
        QTest::newRow(format) << format;
}

// Whatever the format, a write the disk cannot take whole is a failure, said as such, and the
// file it would have replaced stays.
void TestRender::fullDiskKeepsTheOldFile() {
    QFETCH(QString, format);
    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    // Two minutes of stereo would need less than about 13 kbit/s to fit into the 200000 bytes
    // allowed below, so even the lossy formats run into the limit.
    ondulo::SampleSettings s = settings(16, 2, 48000, 120);
    s.HarmonicCount = 3;
    s.Harmonics[1] = {1234, 20, 0, 1};
    s.Harmonics[2] = {5678, 10, 0, 1};
    ondulo::SaveSampleSettings(s, folder.stdPath("default.set"));
    writeFile(folder.path("old." + format), "the old sound");
    Run run;
    {
        const FileSizeLimit full(200000); // every format's file of 120 s is larger
        run = render({"-o", "old." + format, "p.bmp"});
    }
    // A sound that could not be stored is not reported as written: the line on standard output is
    // absent, and the error names both the output and the picture it came from.
    QCOMPARE(run.code, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains("old." + format.toUtf8() + " (from p.bmp): Disk full."),
             run.err.constData());
    QCOMPARE(readFile(folder.path("old." + format)), QByteArray("the old sound"));
    // The list shows that the part written before the failure was removed, as it would go on
    // taking space on a full disk.
    QCOMPARE(folder.entries(), (QStringList{"default.set", "old." + format, "p.bmp"}));
}

void TestRender::standardOutputThatCannotBeWritten_data() {
    QTest::addColumn<QStringList>("args");
    // Covers each kind of output that can be lost: the line per picture, the report, the help and
    // list texts, and the sound itself in three formats.
    QTest::newRow("the written line") << QStringList{"-q", "p.bmp"};
    QTest::newRow("a JSON report") << QStringList{"--json", "p.bmp"};
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("formats") << QStringList{"--list-formats"};
    QTest::newRow("WAV sound") << QStringList{"-q", "-o", "-", "p.bmp"};
    QTest::newRow("MP3 sound") << QStringList{"-q", "-f", "mp3", "-o", "-", "p.bmp"};
    QTest::newRow("Ogg sound") << QStringList{"-q", "-f", "ogg", "-o", "-", "p.bmp"};
}

// What goes to a full standard output is lost: that is a failure, said on standard error.
void TestRender::standardOutputThatCannotBeWritten() {
    QFETCH(QStringList, args);
    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    ondulo::SaveSampleSettings(settings(16, 2, 48000, 2), folder.stdPath("default.set"));
    QProcess process;
    // Linux's /dev/full accepts being opened and fails each write with "no space left". Buffered
    // output may report this only when it is flushed, so the renderer has to check the flush as
    // well.
    process.setStandardOutputFile("/dev/full");
    process.start(ONDULO_RENDER, args);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    // Text and sound are written in different ways and fail with different words, so either
    // message is accepted. Both name standard output.
    QVERIFY2((err.contains("standard output") && err.contains("No space left on device")) ||
                 err.contains("standard output (from p.bmp): Disk full."),
             err.constData());
}

void TestRender::soundsOfNoFrames_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("written");
    for (const char* format : {"wav", "flac", "aiff", "ogg"}) {
        // addRow() formats its name like printf, which gives each format and case a name of its
        // own.
        QTest::addRow("%s, 0 s", format) << format << QStringList{"--duration", "0"} << true;
        // One second at 100 Hz has fewer frames than the picture has columns. 100 / 441 is 0 whole
        // frames per column, so the sound is empty although neither rate nor duration is 0.
        QTest::addRow("%s, 100 Hz", format) << format << QStringList{"--rate", "100"} << true;
    }
    // Only the duration of 0 is tried here: a rate of 100 Hz is not among those these two formats
    // take, and would be refused for another reason.
    for (const char* format : {"opus", "mp3"})
        QTest::addRow("%s, 0 s", format) << format << QStringList{"--duration", "0"} << false;
}

// A sound without frames is a valid empty file where the format can hold one, and refused in
// our words, before anything is written, where it cannot.
void TestRender::soundsOfNoFrames() {
    QFETCH(QString, format);
    QFETCH(QStringList, args);
    QFETCH(bool, written);
    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    ondulo::SaveSampleSettings(settings(16, 2, 48000, 1), folder.stdPath("default.set"));
    const Run run = render(QStringList{"-q", "-f", format} + args + QStringList{"p.bmp"});
    if (!written) {
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("has no frames") &&
                     run.err.contains("cannot hold an empty sound"),
                 run.err.constData());
        // The refusal leaves no empty file behind that could pass for a sound.
        QCOMPARE(folder.entries(), (QStringList{"default.set", "p.bmp"}));
        return;
    }
    QCOMPARE(run.code, 0);
    // Read to the end: FLAC's header says "not known" for a length of none.
    const Decoded got = decode(folder.path("p." + format));
    // A file without frames must still have a complete header, from which the channels can be
    // read.
    QCOMPARE(got.channels, 2);
    QCOMPARE(got.frames, qint64{0});
}

void TestRender::everyDepthHasItsFrames_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    // 8 bits, mono, 11025 Hz gives 11025 bytes of samples, an odd number. That is the case in
    // which an AIFF chunk gets its pad byte; the others have an even size and serve as a
    // comparison.
    for (const int bits : {8, 16})
        for (const int channels : {1, 2})
            for (const int rate : {11025, 22050}) // 11025 and 22050 frames: odd and even
                QTest::addRow("%d bits, %d channels, %d Hz", bits, channels, rate)
                    << bits << channels << rate;
}

// The lossless formats hold the frames of the WAV, no more and no fewer: the pad byte that ends
// an odd-sized AIFF chunk is not a frame.
void TestRender::everyDepthHasItsFrames() {
    QFETCH(int, bits);
    QFETCH(int, channels);
    QFETCH(int, rate);
    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    ondulo::SaveSampleSettings(settings(bits, channels, rate, 1), folder.stdPath("default.set"));
    QCOMPARE(render({"-q", "p.bmp"}).code, 0);
    const Decoded wav = decode(folder.path("p.wav"));
    // Both rates are multiples of 441, so one second has exactly as many frames as the rate. This
    // fixes the reference before the other formats are measured against it.
    QCOMPARE(wav.frames, qint64{rate});
    for (const QString format : {"aiff", "flac"}) {
        QCOMPARE(render({"-q", "-f", format, "p.bmp"}).code, 0);
        const Decoded got = decode(folder.path("p." + format));
        QCOMPARE(got.frames, wav.frames);
        QVERIFY(got.samples == wav.samples);
    }
    // A reader of its own agrees on the AIFF's frame count.
    QProcess reader;
    // mutagen gives the length in seconds, so it is multiplied by the rate and rounded to get the
    // whole number of frames back. If the script fails it prints nothing, and the comparison fails
    // too.
    reader.start("/usr/bin/python3", {"-c",
                                      "import mutagen.aiff,sys; f=mutagen.aiff.AIFF(sys.argv[1]); "
                                      "print(round(f.info.length * f.info.sample_rate))",
                                      folder.path("p.aiff")});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.readAllStandardOutput().trimmed(), QByteArray::number(rate));
}

// A picture's name is the system's bytes: one that is not UTF-8 opens, and the JSON report
// stays valid, the byte escaped so that the name can be had back.
void TestRender::namesThatAreNotUtf8() {
    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    const std::string here = folder.stdPath("") + "/";
    // makePicture() takes its path as text, so the picture is drawn under a plain name and then
    // renamed with the raw bytes. The byte e9 alone is é in Latin-1 and not valid UTF-8.
    QVERIFY(::rename((here + "p.bmp").c_str(), (here + "lat\xe9.bmp").c_str()) == 0);
    ondulo::SaveSampleSettings(settings(16, 1, 11025, 1), folder.stdPath("default.set"));
    // The name's bytes as they are, through the shell: QProcess would pass them as text.
    QProcess process;
    // printf turns the octal 351 into the byte e9 inside the shell, which passes it on unchanged.
    process.start(
        "/bin/sh",
        {"-c", QString("'%1' --json -q \"$(printf 'lat\\351.bmp')\"").arg(ONDULO_RENDER)});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray out = process.readAllStandardOutput();
    // The byte that cannot be decoded is written as U+DC00 plus its value: dc00 + e9 = dce9. Such
    // a code does not occur in proper text, so a reader can tell it from a real character and turn
    // it back into the byte.
    QVERIFY2(out.contains("\"picture\":\"lat\\udce9.bmp\""), out.constData());
    // Decoding replaces invalid bytes by another character, so encoding again gives the same bytes
    // only if all of them were valid.
    QVERIFY2(QString::fromUtf8(out).toUtf8() == out, "the report is not valid UTF-8");
    QJsonParseError error{};
    const QJsonObject report = QJsonDocument::fromJson(out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(report["error"].isNull());
    // The sound's name must keep the byte as well, with only the extension changed.
    QCOMPARE(::access((here + "lat\xe9.wav").c_str(), F_OK), 0);
    // The temporary folder's own clean-up takes names as text.
    for (const char* name : {"lat\xe9.bmp", "lat\xe9.wav"})
        ::unlink((here + name).c_str());
}

// Runs the slots with a plain QCoreApplication, so no display is needed; drawing into a QImage
// works without one. The class is declared in a .cpp file, which is why the code moc generates for
// it is included at the end.
QTEST_GUILESS_MAIN(TestRender)
#include "test_render.moc"

#include "lv2_host.h"
#ifdef ONDULO_REALTIME_WATCH
#include "realtime_watch.h"
#endif

#include "document/sound_document.h"
#include "settings/settings_file.h"
#include "work_folder.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>
#include <filesystem>
#include <random>

namespace {

constexpr const char* kUri = "https://ondulo.example.org/plugins/ondulo";

std::vector<std::uint8_t> noteOn(int note, int velocity = 127) {
    return {0x90, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)};
}

/// The controls that make `s`'s sound.
void setControls(Lv2Host& host, const ondulo::SampleSettings& s) {
    for (int k = 0; k < ondulo::SampleSettings::kRows; ++k) {
        const ondulo::Harmonic& h = s.Harmonics[static_cast<std::size_t>(k)];
        const std::string row = "row" + std::to_string(k + 1) + "_";
        host.set(row + "frequency", static_cast<float>(h.Frequency));
        host.set(row + "level", static_cast<float>(h.Amplitude));
        host.set(row + "phase", static_cast<float>(h.Phase));
        host.set(row + "on", h.Enabled == 1 ? 1.0f : 0.0f);
    }
    host.set("rows", static_cast<float>(s.HarmonicCount));
    host.set("duration", static_cast<float>(s.Duration));
}

/// The first channel's samples of what `ondulo-render` writes for the settings file `set` and
/// the picture `bmp`, at their scale (8-bit ones less 128).
std::vector<int> renderedSamples(const QString& set, const QString& bmp) {
    WorkFolder folder;
    QProcess render;
    render.start(ONDULO_RENDER, {"--settings", set, "--output", folder.path("sound.wav"), bmp});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return {};
    QFile wav(folder.path("sound.wav"));
    if (!wav.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = wav.readAll();
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const int channels = b[22];
    const int bits = b[34];
    std::vector<int> samples;
    for (qsizetype at = 58; at + channels * bits / 8 <= bytes.size(); at += channels * bits / 8)
        samples.push_back(bits == 8 ? b[at] - 128
                                    : static_cast<std::int16_t>(b[at] | b[at + 1] << 8));
    return samples;
}

/// Start's samples of `s` over the window's first picture, by `ondulo-render`.
std::vector<int> startSamples(const ondulo::SampleSettings& s) {
    WorkFolder folder;
    ondulo::SaveSampleSettings(s, folder.stdPath("sound.set"));
    ondulo::SoundDocument document;
    document.drawFirstStart();
    document.savePicture(folder.path("sound.bmp"));
    return renderedSamples(folder.path("sound.set"), folder.path("sound.bmp"));
}

/// Where the output differs from `samples` at `scale` (32768 for 16 bits, 128 for 8), or -1;
/// after them it must be silent.
long firstDifference(const std::vector<float>& out, const std::vector<int>& samples, float scale) {
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] * scale != (i < samples.size() ? samples[i] : 0))
            return static_cast<long>(i);
    return -1;
}

ondulo::SampleSettings settingsOf(int rate, int rows, int duration) {
    ondulo::SampleSettings s = ondulo::first_start_settings();
    s.SampleRate = rate;
    s.HarmonicCount = rows;
    s.Duration = duration;
    s.Harmonics[2] = {3000, 10, 90, 1};
    s.Harmonics[3] = {55, 30, 270, 1};
    return s;
}

} // namespace

class TestLv2Plugin : public QObject {
    Q_OBJECT
private slots:
    void playsStartsSamples_data();
    void playsStartsSamples();
    void aNoteSoundsAtItsFrame();
    void stateRestoresTheSound();
    void sustainHoldsAndAllNotesOffEnds();
    void theAudioSideNeverAllocatesNorLocks();
    void presetsPlayTheLibrary_data();
    void presetsPlayTheLibrary();
    void filesChosenInTheHost();
    void aChangedControlIsFaded();
};

void TestLv2Plugin::playsStartsSamples_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("block");
    for (const int block : {1, 64, 127, 4096}) {
        QTest::addRow("44100 Hz, one row, blocks of %d", block) << 44100 << 1 << block;
        QTest::addRow("22050 Hz, four rows, blocks of %d", block) << 22050 << 4 << block;
    }
}

// One voice at full velocity at the sound's own note, loop off, at the sound's rate: exactly
// the samples Start writes, then silence.
void TestLv2Plugin::playsStartsSamples() {
    QFETCH(int, rate);
    QFETCH(int, rows);
    QFETCH(int, block);
    const ondulo::SampleSettings s = settingsOf(rate, rows, 1);
    const std::vector<int> start = startSamples(s);
    QVERIFY(!start.empty());
    Lv2Host host(ONDULO_LV2_PATH, kUri, rate);
    QVERIFY(host.ok());
    setControls(host, s);
    host.set("loop", 0);
    host.render(256, 256); // the controls taken, the sound made
    const auto frames = static_cast<std::uint32_t>(start.size() + 2000);
    const std::vector<float> out =
        host.render(frames, static_cast<std::uint32_t>(block), {{0, noteOn(60)}});
    const std::vector<float> right = host.right();
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (out[i] * 32768 != start[i] || right[i] != out[i])
            QFAIL(qPrintable(
                QString("frame %1: %2, Start's %3").arg(i).arg(out[i] * 32768).arg(start[i])));
    }
    for (std::size_t i = start.size(); i < out.size(); ++i)
        QCOMPARE(out[i], 0.0f);
}

// A note at frame k of a block is heard from frame k: its sound's first non-zero frame comes
// exactly as far after k as it comes after the sound's start.
void TestLv2Plugin::aNoteSoundsAtItsFrame() {
    Lv2Host reference(ONDULO_LV2_PATH, kUri, 44100);
    QVERIFY(reference.ok());
    const std::vector<float> alone = reference.render(2048, 2048, {{0, noteOn(60)}});
    const auto first = static_cast<std::uint32_t>(
        std::find_if(alone.begin(), alone.end(), [](float v) { return v != 0; }) - alone.begin());
    QVERIFY(first < 2048);
    std::mt19937 random(7);
    for (int c = 0; c < 200; ++c) {
        const std::uint32_t block = std::array<std::uint32_t, 4>{32, 64, 256, 1024}[c % 4];
        const std::uint32_t at = block + random() % block; // in the second block
        Lv2Host host(ONDULO_LV2_PATH, kUri, 44100);
        const std::vector<float> out = host.render(block * 2 + 2048, block, {{at, noteOn(60)}});
        const auto heard = static_cast<std::uint32_t>(
            std::find_if(out.begin(), out.end(), [](float v) { return v != 0; }) - out.begin());
        QCOMPARE(heard, at + first);
    }
}

// Saved with the song and restored into a new instance, the sound comes back byte for byte.
void TestLv2Plugin::stateRestoresTheSound() {
    const ondulo::SampleSettings s = settingsOf(44100, 4, 2);
    std::string saved;
    std::vector<float> before;
    {
        Lv2Host host(ONDULO_LV2_PATH, kUri, 44100);
        setControls(host, s);
        host.set("gain", -6);
        host.set("note", 57);
        host.render(256, 256);
        saved = host.saveState();
        before = host.render(20000, 512, {{100, noteOn(64)}});
    }
    Lv2Host restored(ONDULO_LV2_PATH, kUri, 44100);
    QVERIFY(restored.restoreState(saved));
    QCOMPARE(restored.get("rows"), 4.0f);
    QCOMPARE(restored.get("gain"), -6.0f);
    restored.render(256, 256);
    const std::vector<float> after = restored.render(20000, 512, {{100, noteOn(64)}});
    QVERIFY(after == before);
    QVERIFY(*std::max_element(after.begin(), after.end()) > 0.01f);
}

// The pedal holds a released note until it comes up; all notes off ends every note.
void TestLv2Plugin::sustainHoldsAndAllNotesOffEnds() {
    Lv2Host host(ONDULO_LV2_PATH, kUri, 44100);
    host.render(256, 256);
    const auto loudAt = [](const std::vector<float>& out, std::size_t from, std::size_t to) {
        float peak = 0;
        for (std::size_t i = from; i < to; ++i)
            peak = std::max(peak, std::abs(out[i]));
        return peak;
    };
    // Held by the pedal past its release, silent after the pedal is up and the fade is done.
    std::vector<float> out = host.render(
        44100, 256,
        {{0, {0xB0, 64, 127}}, {10, noteOn(60)}, {2000, {0x80, 60, 0}}, {20000, {0xB0, 64, 0}}});
    QVERIFY(loudAt(out, 10000, 19000) > 0.01f);
    QCOMPARE(loudAt(out, 21000, 44100), 0.0f);
    out = host.render(44100, 256, {{0, noteOn(60)}, {0, noteOn(64)}, {5000, {0xB0, 123, 0}}});
    QVERIFY(loudAt(out, 1000, 4000) > 0.01f);
    QCOMPARE(loudAt(out, 6000, 44100), 0.0f);
}

// A minute of notes, bends, pedals, new sounds (rows, levels, durations), loop, note and gain
// changes, pictures and settings files chosen, in blocks of random lengths: run() and the
// worker's responses never allocate, free or lock.
void TestLv2Plugin::theAudioSideNeverAllocatesNorLocks() {
#ifndef ONDULO_REALTIME_WATCH
    QSKIP("the allocation counter stands aside under the sanitisers");
#else
    Lv2Host host(ONDULO_LV2_PATH, kUri, 48000);
    QVERIFY(host.ok());
    host.render(1024, 256);
    std::mt19937 random(11);
    realtime_watch::reset();
    std::uint32_t rendered = 0;
    int changes = 0;
    while (rendered < 60u * 48000) {
        const std::uint32_t block = 1 + random() % 512;
        std::vector<Lv2Host::Message> messages;
        for (int m = static_cast<int>(random() % 4); m > 0; --m) {
            const auto at = static_cast<std::uint32_t>(random() % block);
            const auto note = static_cast<std::uint8_t>(36 + random() % 48);
            switch (random() % 6) {
            case 0:
            case 1:
                messages.push_back({at, noteOn(note, 1 + static_cast<int>(random() % 127))});
                break;
            case 2:
                messages.push_back({at, {0x80, note, 0}});
                break;
            case 3:
                messages.push_back({at,
                                    {0xE0, static_cast<std::uint8_t>(random() % 128),
                                     static_cast<std::uint8_t>(random() % 128)}});
                break;
            case 4:
                messages.push_back({at, {0xB0, 64, static_cast<std::uint8_t>(random() % 128)}});
                break;
            default:
                messages.push_back({at, {0xB0, 123, 0}});
                break;
            }
        }
        std::sort(messages.begin(), messages.end(),
                  [](const auto& a, const auto& b) { return a.frame < b.frame; });
        if (random() % 400 == 0) {
            // A picture or a settings file chosen meanwhile: read on the worker.
            const char* kinds[] = {"#pictureFile", "#settingsFile"};
            const char* files[] = {"/data/library/bell/bell-004.bmp",
                                   "/data/library/hit/hit-003.set",
                                   "/data/library/laser/laser-001.bmp"};
            host.setPath(std::string(kUri) + kinds[random() % 2],
                         std::string(ONDULO_SOURCE_DIR) + files[random() % 3]);
        }
        if (random() % 20 == 0) {
            ++changes;
            switch (random() % 5) {
            case 0:
                host.set("row1_level", static_cast<float>(random() % 60));
                break;
            case 1:
                host.set("rows", static_cast<float>(1 + random() % 10));
                break;
            case 2:
                host.set("duration", static_cast<float>(1 + random() % 3));
                break;
            case 3:
                host.set("loop", static_cast<float>(random() % 2));
                break;
            default:
                host.set("gain", -static_cast<float>(random() % 30));
                break;
            }
        }
        host.render(block, block, messages);
        rendered += block;
    }
    const realtime_watch::Counts counts = realtime_watch::counts();
    QVERIFY(changes > 100);
    QCOMPARE(counts.allocations, std::uint64_t{0});
    QCOMPARE(counts.frees, std::uint64_t{0});
    QCOMPARE(counts.locks, std::uint64_t{0});
#endif
}

void TestLv2Plugin::presetsPlayTheLibrary_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("block");
    std::vector<std::filesystem::path> sets;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(ONDULO_SOURCE_DIR "/data/library"))
        if (entry.path().extension() == ".set")
            sets.push_back(entry.path());
    std::sort(sets.begin(), sets.end());
    for (const auto& set : sets)
        for (const int block : {1, 64, 127, 4096})
            QTest::addRow("%s, blocks of %d", set.stem().c_str(), block)
                << QString::fromStdString(set.string()) << block;
}

// Every library sound, chosen in the host's preset menu and played at its own note at full
// velocity, loop off, at its own rate: exactly what «Старт» writes for it, then silence.
void TestLv2Plugin::presetsPlayTheLibrary() {
    QFETCH(QString, set);
    QFETCH(int, block);
    const QString bmp = QString(set).replace(".set", ".bmp");
    const std::vector<int> start = renderedSamples(set, bmp);
    QVERIFY(!start.empty());
    ondulo::SampleSettings s;
    ondulo::LoadSampleSettings(s, set.toStdString());
    Lv2Host host(ONDULO_LV2_PATH, kUri, s.SampleRate);
    QVERIFY(host.ok());
    const std::string name = QFileInfo(set).completeBaseName().toStdString();
    QVERIFY(host.loadPreset(std::string(kUri) + "#preset-" + name));
    QCOMPARE(host.get("rows"), static_cast<float>(s.HarmonicCount));
    host.set("loop", 0);
    host.render(256, 256);
    const std::vector<float> out =
        host.render(static_cast<std::uint32_t>(start.size() + 1000),
                    static_cast<std::uint32_t>(block), {{0, noteOn(60)}});
    const long differs = firstDifference(out, start, s.BitsPerSample == 8 ? 128 : 32768);
    QVERIFY2(differs < 0, qPrintable(QString("frame %1").arg(differs)));
}

// A picture and a settings file chosen in the host (patch:Set of a path): read on the worker,
// heard at once, kept in the state; a file that is no picture leaves the sound as it was.
void TestLv2Plugin::filesChosenInTheHost() {
    const QString library = QStringLiteral(ONDULO_SOURCE_DIR "/data/library/pluck/");
    const QString set = library + "pluck-003.set";
    const QString bmp = library + "pluck-003.bmp";
    const std::vector<int> start = renderedSamples(set, bmp);
    ondulo::SampleSettings s;
    ondulo::LoadSampleSettings(s, set.toStdString());
    Lv2Host host(ONDULO_LV2_PATH, kUri, s.SampleRate);
    host.set("loop", 0);
    host.setPath(std::string(kUri) + "#settingsFile", set.toStdString());
    host.setPath(std::string(kUri) + "#pictureFile", bmp.toStdString());
    host.render(256, 256);
    host.render(256, 256);
    const auto frames = static_cast<std::uint32_t>(start.size() + 500);
    std::vector<float> out = host.render(frames, 512, {{0, noteOn(60)}});
    QCOMPARE(firstDifference(out, start, 32768), -1L);
    // Not a picture: refused, the sound stays.
    host.setPath(std::string(kUri) + "#pictureFile", set.toStdString());
    host.render(256, 256);
    out = host.render(frames, 512, {{0, noteOn(60)}});
    QCOMPARE(firstDifference(out, start, 32768), -1L);
    // Saved with the song, restored into a new instance: the same sound.
    const std::string saved = host.saveState();
    Lv2Host restored(ONDULO_LV2_PATH, kUri, s.SampleRate);
    QVERIFY(restored.restoreState(saved));
    restored.render(256, 256);
    out = restored.render(frames, 512, {{0, noteOn(60)}});
    QCOMPARE(firstDifference(out, start, 32768), -1L);
}

// A control moved while a note sounds: the sound changes over the engine's fade, never in a
// step larger than the tone's own steps and the fade's together.
void TestLv2Plugin::aChangedControlIsFaded() {
    Lv2Host host(ONDULO_LV2_PATH, kUri, 44100);
    host.set("row1_frequency", 441);
    host.set("row1_level", 50);
    host.set("loop", 1);
    host.render(256, 256);
    // Ending where the tone is at its peak (its period is 100 frames): a step would show whole.
    std::vector<float> out = host.render(30025, 256, {{0, noteOn(60)}});
    const auto largestStep = [](const std::vector<float>& v) {
        float largest = 0;
        for (std::size_t i = 1; i < v.size(); ++i)
            largest = std::max(largest, std::abs(v[i] - v[i - 1]));
        return largest;
    };
    // A 441 Hz sine at half of full scale steps by up to 2π·441/44100·0.5 a frame; a 5 ms fade
    // of it to silence adds 0.5/220.
    const float bound = 2 * 3.14159265f * 441 / 44100 * 0.5f + 0.5f / 220 + 1e-4f;
    QVERIFY(largestStep(out) <= bound);
    // The gain too: 0 dB to -40 dB over the fade.
    float last = out.back();
    host.set("gain", -40);
    std::vector<float> quieter = host.render(5000, 256);
    quieter.insert(quieter.begin(), last);
    QVERIFY2(largestStep(quieter) <= bound, qPrintable(QString::number(largestStep(quieter))));
    QVERIFY(*std::max_element(quieter.begin() + 1000, quieter.end()) < 0.01f);
    host.set("gain", 0);
    out = host.render(5000, 256);
    const float before = out.back();
    host.set("row1_level", 0);
    std::vector<float> after = host.render(20000, 256);
    after.insert(after.begin(), before);
    QVERIFY2(largestStep(after) <= bound, qPrintable(QString::number(largestStep(after))));
    // And it did change: silent once the fade is over.
    QCOMPARE(*std::max_element(after.begin() + 2000, after.end()), 0.0f);
}

QTEST_GUILESS_MAIN(TestLv2Plugin)
#include "test_lv2_plugin.moc"

/*
 * Puts the window's saves and its synthesis through a full disk, a read-only target and a missing
 * folder, then puts the window and the command-line renderer through extreme settings. The first
 * test snapshots the folder, sets up the fault, runs one command inside it, and requires a single
 * error and an unchanged folder once the fault is lifted. The second saves one altered settings
 * file, which the window loads as it starts and the renderer reads afterwards, so that both must
 * refuse or both must write the same bytes. The data functions supply the rows.
 */
#include "fake_audio_output.h"
#include "file_size_limit.h"
#include "main_form/main_form.h"
#include "read_only.h"
#include "recording_dialogs.h"
#include "settings/settings_file.h"
#include "texts/refusal_text.h"
#include "work_folder.h"

#include "little_endian.h"
#include <QProcess>

#include <QtTest>
#include <optional>

namespace {

// The file each write path writes, and whether its errors are the stream kind ("Cannot create
// file ...", "Stream write error") or the runtime's numbered kind ("Disk full", ...).
struct WritePath {
    QString file;
    // Picks the wording the fault test expects: true for "Stream write error." and "Cannot create
    // file", false for "Disk full.", "File access denied." and "Invalid filename.".
    bool streamErrors;
    // Only used to place the half-way disk limit, so it needs to be near the real size, not exact.
    qint64 size; ///< about how large the file it writes is
};

// Matches on the exact command text. An unknown command falls through to the sound copy, so a new
// command needs its own branch here as well as in the test.
WritePath writePath(const QString& command) {
    if (command == "settings save" || command == "start-up settings")
        return {"default.set", false, 512};
    if (command == "settings save as")
        return {"saved.set", false, 512};
    // A 24-bit bitmap pads each row to four bytes: 441 * 3 = 1323 becomes 1324, times 100 rows,
    // plus 54 bytes of headers, is 132454.
    if (command == "picture save" || command == "start-up picture")
        return {"default.bmp", true, 132454};
    if (command == "picture save as")
        return {"copy.bmp", true, 132454};
    // One second of 16-bit mono at 44100 Hz is 88200 bytes of data after a 58-byte header.
    if (command == "synthesis")
        return {"default.wav", false, 88258};
    return {"copy.wav", true, 88258}; // sound copy
}

ondulo::SampleSettings defaults() {
    return ondulo::first_start_settings();
}

// Empty when `wav` is a WAV file whose header agrees with its data; otherwise why not.
QString headerDisagreement(const QByteArray& wav) {
    // The length is checked first, so the fixed offsets read below all lie inside the array.
    if (wav.size() < 58 || wav.left(4) != "RIFF" || wav.mid(8, 8) != "WAVEfmt " ||
        wav.mid(50, 4) != "data")
        return "not a 58-byte-header WAV";
    const quint32 channels = le(wav, 22, 2), bits = le(wav, 34, 2), block = le(wav, 32, 2);
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) ||
        block != channels * bits / 8)
        return "bad format fields";
    // The RIFF size leaves out its own first 8 bytes and the data size leaves out the whole
    // header: a file of 88258 bytes must say 88250 and 88200.
    if (le(wav, 4, 4) != quint32(wav.size() - 8) || le(wav, 54, 4) != quint32(wav.size() - 58))
        return "sizes disagree with the file";
    // The product is taken in 64 bits so that a huge frame count cannot wrap round to a matching
    // size. For 44100 frames of 2 bytes it is 88200.
    if (quint64(le(wav, 46, 4)) * block != le(wav, 54, 4))
        return "frames disagree with the data";
    if (le(wav, 28, 4) != le(wav, 24, 4) * block)
        return "byte rate disagrees";
    return {};
}

} // namespace

class TestHardening : public QObject {
    Q_OBJECT
private slots:
    void faultsKeepThePreviousFile_data();
    void faultsKeepThePreviousFile();
    void badSettings_data();
    void badSettings();
};

// Builds the table of commands and faults. The limit column matters to the disk-full rows only;
// the others carry 0.
void TestHardening::faultsKeepThePreviousFile_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<qint64>("limit");
    const QStringList commands{"settings save",   "settings save as", "picture save",
                               "picture save as", "synthesis",        "sound copy"};
    for (const QString& command : commands + QStringList{"start-up settings", "start-up picture"}) {
        const qint64 size = writePath(command).size;
        // Stops the write at the first byte, early on and half-way. Each limit must stay below the
        // file's size or nothing would fail; the smallest file, 512 bytes, gives 0, 100 and 256.
        for (qint64 limit : {qint64(0), qint64(100), size / 2})
            QTest::addRow("%s, disk full at %lld", qPrintable(command), limit)
                << command << "disk full" << limit;
        QTest::addRow("%s, read-only folder", qPrintable(command))
            << command << "read-only folder" << qint64(0);
        if (command.startsWith("start-up"))
            continue; // the file does not exist yet, and the folder is the current one
        QTest::addRow("%s, read-only file", qPrintable(command))
            << command << "read-only file" << qint64(0);
        QTest::addRow("%s, missing folder", qPrintable(command))
            << command << "missing folder" << qint64(0);
    }
}

// The folder is compared before and after the command, so the order is fixed: prepare the old
// files, take the snapshot, start the fault, run the command, lift the fault, compare.
void TestHardening::faultsKeepThePreviousFile() {
    QFETCH(QString, command);
    QFETCH(QString, fault);
    QFETCH(qint64, limit);
    WorkFolder folder;
    RecordingDialogs dialogs;
    const WritePath path = writePath(command);
    const bool startup = command.startsWith("start-up");
    std::unique_ptr<TF1> window;
    if (startup) {
        // With the settings already there, the start-up gets past that step and the picture is the
        // first file it has to write.
        if (command == "start-up picture")
            ondulo::SaveSampleSettings(defaults(), folder.stdPath("default.set"));
    } else {
        window = std::make_unique<TF1>(dialogs, std::make_unique<FakeAudioOutput>());
        // Run while writing still works, so that default.wav exists as the previous sound the
        // synthesis rows must preserve.
        window->StartClick();
        for (const char* name : {"saved.set", "copy.bmp", "copy.wav"})
            writeFile(folder.path(name), QByteArray("the previous ") + name);
        QVERIFY(dialogs.errors.isEmpty());
    }
    const QString target = fault == "missing folder" ? "missing/" + path.file : path.file;
    const QByteArray before = readFile(folder.path(target));
    const QStringList entriesBefore = folder.entries();

    {
        // Both guards live in this block only, so the fault is over before the results are read
        // and the folder is removed.
        std::optional<ReadOnly> readOnly;
        std::optional<FileSizeLimit> full;
        if (fault == "read-only file" || fault == "read-only folder") {
            readOnly.emplace(fault == "read-only file" ? folder.path(target) : folder.path());
            REQUIRE_READ_ONLY(*readOnly);
        } else if (fault == "disk full") {
            full.emplace(rlim_t(limit));
        }
        if (startup) {
            // Here the constructor is the command under test: it writes the missing default files
            // itself.
            window = std::make_unique<TF1>(dialogs, std::make_unique<FakeAudioOutput>());
        } else if (command == "settings save") {
            window->document().nameSettings(target);
            window->SaveSETbuttonClick();
        } else if (command == "settings save as") {
            // The answer is queued before the click because the dialog is asked for its file name
            // during the click.
            dialogs.answers << folder.path(target);
            window->SaveSETasClick();
        } else if (command == "picture save") {
            window->document().namePicture(target);
            window->SaveBMPClick();
        } else if (command == "picture save as") {
            dialogs.answers << folder.path(target);
            window->SaveBMPasClick();
        } else if (command == "synthesis") {
            // The sound takes its folder and base name from the picture, so naming
            // missing/default.bmp sends the write to missing/default.wav.
            window->document().namePicture(fault == "missing folder"
                                               ? QString("missing/default.bmp")
                                               : QString("default.bmp"));
            window->StartClick();
        } else {
            dialogs.answers << folder.path(target);
            window->SaveWAVasClick();
        }
    }

    // Exactly one: a failure reported twice, or not at all, is as wrong as a damaged file. It also
    // makes front() below valid.
    QCOMPARE(dialogs.errors.size(), 1);
    const QString shown = dialogs.errors.front();
    const QString full = QFileInfo(folder.path(target)).absoluteFilePath();
    if (fault == "disk full")
        QCOMPARE(shown, path.streamErrors ? QString("Stream write error.") : QString("Disk full."));
    else if (!path.streamErrors)
        QCOMPARE(shown, fault == "missing folder" ? QString("Invalid filename.")
                                                  : QString("File access denied."));
    else if (fault == "missing folder")
        QCOMPARE(shown, QString("Cannot create file \"%1\". No such file or directory.").arg(full));
    else
        QVERIFY2(shown.startsWith(QString("Cannot create file \"%1\". ").arg(full)),
                 qPrintable(shown));
    // For the start-up and missing-folder rows there was no file before, and the entry list below
    // shows that none has appeared.
    QCOMPARE(readFile(folder.path(target)), before);
    QCOMPARE(folder.entries(), entriesBefore); // nothing new, no temporary file left
}

// Rows with renders false must be refused and leave no sound; the others must give a consistent
// WAV file. Neighbouring values mark the edges: rate 0 and duration -1 are refused, rate 1 and
// duration 0 are not.
void TestHardening::badSettings_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("renders");
    // field: 0 rate, 1 count, 2 duration, 3 channels, 4 bits; 10 + c: column c of every row
    // (0 frequency, 1 amplitude, 2 phase).
    const auto row = [](const char* name, int field, qint64 value, bool renders) {
        QTest::newRow(name) << field << value << renders;
    };
    row("bits 0", 4, 0, false);
    row("bits 12", 4, 12, false);
    row("bits 24", 4, 24, false);
    row("channels 0", 3, 0, false);
    row("channels 3", 3, 3, false);
    row("channels -1", 3, -1, false);
    row("rate 0", 0, 0, false);
    row("rate -44100", 0, -44100, false);
    row("rate 1", 0, 1, true);
    row("duration -1", 2, -1, false);
    row("duration 0", 2, 0, true);
    // 100000 s of 44100 two-byte frames is 8820000000 bytes, more than a WAV file's 32-bit size
    // fields can hold.
    row("duration 100000", 2, 100000, false);
    // A harmonic count outside the ten rows is no reason to refuse: negative, 11 and a million
    // must all still render.
    row("count -5", 1, -5, true);
    row("count 0", 1, 0, true);
    row("count 11", 1, 11, true);
    row("count 1000000", 1, 1000000, true);
    row("frequency -2^31", 10, INT32_MIN, true);
    row("frequency 2^31-1", 10, INT32_MAX, true);
    row("amplitude -2^31", 11, INT32_MIN, true);
    row("amplitude 2^31-1", 11, INT32_MAX, true);
    row("phase -2^31", 12, INT32_MIN, true);
    row("phase 2^31-1", 12, INT32_MAX, true);
}

void TestHardening::badSettings() {
    QFETCH(int, field);
    QFETCH(qint64, value);
    QFETCH(bool, renders);
    WorkFolder folder;
    ondulo::SampleSettings s = defaults();
    const auto v = static_cast<std::int32_t>(value);
    // The order must match the field numbers 0 to 4 in the table above.
    std::int32_t* fields[] = {&s.SampleRate, &s.HarmonicCount, &s.Duration, &s.Channels,
                              &s.BitsPerSample};
    if (field < 10) {
        *fields[field] = v;
    } else {
        // Uses all ten rows, each with the extreme value, so that the extremes also add up in the
        // mix.
        s.HarmonicCount = 10;
        for (auto& r : s.Harmonics) {
            std::int32_t* columns[] = {&r.Frequency, &r.Amplitude, &r.Phase};
            *columns[field - 10] = v;
            r.Enabled = 1;
            // Gives every row a level, as a silent one would hide what an extreme frequency or
            // phase does; ten rows at 10 add up to 100. When the amplitude is itself under test it
            // keeps its extreme value.
            if (field != 11)
                r.Amplitude = 10;
        }
    }
    // Must come before the window is built, since the window loads default.set as it starts.
    ondulo::SaveSampleSettings(s, folder.stdPath("default.set"));

    // The window.
    RecordingDialogs dialogs;
    {
        TF1 window(dialogs, std::make_unique<FakeAudioOutput>());
        window.StartClick();
    }
    QVERIFY(dialogs.errors.isEmpty());
    QVERIFY(dialogs.warnings.isEmpty());
    const QByteArray fromWindow = readFile(folder.path("default.wav"));
    if (renders) {
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(headerDisagreement(fromWindow), QString());
    } else {
        // A refusal is a plain message, not an error or a warning, and comes before any file is
        // created.
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(!QFileInfo::exists(folder.path("default.wav")));
    }

    // The renderer, on the same files.
    QProcess render;
    // Reads the default.set saved above and the default.bmp the window made at start-up. The
    // separate output name keeps the window's sound for comparison.
    render.start(ONDULO_RENDER, {"--output", "cli.wav", "default.bmp"});
    QVERIFY(render.waitForFinished(120000));
    QCOMPARE(render.exitCode(), renders ? 0 : 1);
    if (renders) {
        QCOMPARE(readFile(folder.path("cli.wav")), fromWindow);
    } else {
        QVERIFY(!QFileInfo::exists(folder.path("cli.wav")));
        // The same refusal, each in its user's words, naming the same value.
        ondulo::PlanRefusal refusal{};
        // Plans the same settings directly to learn which value is refused, so the window's text
        // and the renderer's line can both be checked against it.
        QVERIFY(!ondulo::plan_sound(s, &refusal));
        QCOMPARE(dialogs.messages.front(), ondulo::refusalText(refusal));
        const QString fromRenderer = QString::fromUtf8(render.readAllStandardError());
        QVERIFY2(fromRenderer.startsWith("ondulo-render: ") &&
                     fromRenderer.contains(QString::number(refusal.value)),
                 qPrintable(fromRenderer));
    }
}

QTEST_MAIN(TestHardening)
#include "test_hardening.moc"

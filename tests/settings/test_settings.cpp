/*
 * Checks number parsing, the 512-byte settings file and the limits put on loaded settings. The
 * file tests share one layout: eight leading ints, then three copies of ten rows of four ints.
 * Repeated fields get distinct values, so a test can tell which occurrence was read. Each file
 * test writes into a WorkFolder of its own and judges failures by the FileError code and by what
 * the settings hold afterwards. Qt calls a slot ending in _data first, then runs its partner once
 * per row.
 */
#include "fileio/file_error.h"
#include "read_only.h"
#include "settings/settings_file.h"
#include "settings/settings_ranges.h"
#include "settings/text2int.h"
#include "synth/sound_plan.h"
#include "work_folder.h"

#include "little_endian.h"

#include <QtTest>

using namespace ondulo;

namespace {

// A file whose every occurrence of a field holds a different value: rates 1..4, rows of
// copy c hold 1000 * (c + 1) + 10 * row + field.
QByteArray differingCopies() {
    // Leading ints in file order: rate, row count, duration, channels, bits, then the rate three
    // more times. With 3 * 40 row values that makes 128 ints, or 512 bytes.
    std::vector<std::int32_t> v = {1, 5, 6, 2, 8, 2, 3, 4};
    for (int copy = 0; copy < 3; ++copy)
        for (int row = 0; row < 10; ++row)
            for (int field = 0; field < 4; ++field)
                v.push_back(1000 * (copy + 1) + 10 * row + field);
    return ints(v);
}

} // namespace

// Q_OBJECT in a .cpp file needs the generated .moc included at the end, after the class is
// complete.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void text2int_data();
    void text2int();
    void encodesEveryOccurrence();
    void lastOccurrenceWins();
    void longerFileReadsFirst512Bytes();
    void shortFileSetsWhatItHolds();
    void loadFailures_data();
    void loadFailures();
    void readOnlyFileLoads();
    void rowInUse_data();
    void rowInUse();
    void rangesOfAnyValue_data();
    void rangesOfAnyValue();
};

void TestSettings::text2int_data() {
    // Texts are wrapped in QByteArray because Qt stores a bare literal as a QString, which would
    // not match this column.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    // Position 0 means the whole text was a number. Otherwise it is the 1-based place where
    // reading stopped, and value keeps what was read until then: "44a" gives 44 and 3.
    QTest::addColumn<int>("position");
    QTest::newRow("plain") << QByteArray("440") << 440 << 0;
    // Text that ends before any digit reports length + 1, so empty text gives 1 and a lone minus
    // gives 2.
    QTest::newRow("empty") << QByteArray("") << 0 << 1;
    QTest::newRow("letter after digits") << QByteArray("44a") << 44 << 3;
    QTest::newRow("lone minus") << QByteArray("-") << 0 << 2;
    QTest::newRow("minus five") << QByteArray("-5") << -5 << 0;
    QTest::newRow("plus") << QByteArray("+12") << 12 << 0;
    QTest::newRow("three blanks") << QByteArray("   ") << 0 << 4;
    QTest::newRow("leading blank") << QByteArray(" 7") << 7 << 0;
    QTest::newRow("trailing blank") << QByteArray("7 ") << 7 << 2;
    QTest::newRow("blank after sign") << QByteArray("- 5") << 0 << 2;
    QTest::newRow("second sign") << QByteArray("--5") << 0 << 2;
    // The minus is applied only when reading ends without a bad character, so 12 comes back
    // positive.
    QTest::newRow("error keeps no sign") << QByteArray("-12x") << 12 << 4;
    QTest::newRow("leading zeros") << QByteArray("010") << 10 << 0;
    // A hex prefix without digits reports length + 2, one further than a lone minus does.
    QTest::newRow("lone dollar") << QByteArray("$") << 0 << 3;
    QTest::newRow("lone 0x") << QByteArray("0x") << 0 << 4;
    QTest::newRow("lone x") << QByteArray("x") << 0 << 3;
    QTest::newRow("x1") << QByteArray("x1") << 1 << 0;
    QTest::newRow("x1F") << QByteArray("x1F") << 31 << 0;
    QTest::newRow("0X ff") << QByteArray("0Xff") << 255 << 0;
    QTest::newRow("negative hex") << QByteArray("-$10") << -16 << 0;
    // Hex digits fill the 32 bits directly, so values from $80000000 up come out negative.
    QTest::newRow("hex all ones") << QByteArray("$FFFFFFFF") << -1 << 0;
    QTest::newRow("hex leading zeros") << QByteArray("$000000001") << 1 << 0;
    // The ninth significant digit is refused and the eight before it stay: 0x10000000 is
    // 268435456. Leading zeros do not count towards the eight.
    QTest::newRow("hex ninth digit") << QByteArray("$100000000") << 268435456 << 10;
    QTest::newRow("hex bad digit") << QByteArray("$1G") << 1 << 3;
    QTest::newRow("max") << QByteArray("2147483647") << 2147483647 << 0;
    QTest::newRow("min") << QByteArray("-2147483648") << int(-2147483648LL) << 0;
    // The last digit is still added, since 214748364 * 10 fits, and the sum wraps. The error then
    // lies past the end, at 10 + 1.
    QTest::newRow("max + 1 wraps") << QByteArray("2147483648") << int(-2147483648LL) << 11;
    QTest::newRow("min - 1 wraps") << QByteArray("-2147483649") << 2147483647 << 12;
    QTest::newRow("eleventh digit") << QByteArray("21474836470") << int(2147483647) << 11;
    // Here 999999999 is too large to multiply by ten, so the tenth digit is refused before it
    // changes the value.
    QTest::newRow("overflow digit") << QByteArray("99999999999") << 999999999 << 10;
    QTest::newRow("separator") << QByteArray("1,5") << 1 << 2;
    QTest::newRow("cyrillic") << QByteArray("1\xe0") << 1 << 2;
}

void TestSettings::text2int() {
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QFETCH(int, position);
    const Text2IntResult r = Text2Int(std::string_view(text.constData(), std::size_t(text.size())));
    QCOMPARE(r.value, value);
    QCOMPARE(r.position, position);
}

void TestSettings::encodesEveryOccurrence() {
    SampleSettings s;
    s.SampleRate = 44100;
    s.HarmonicCount = 3;
    s.Duration = -2;
    s.Channels = 2;
    s.BitsPerSample = 8;
    // Out-of-range values such as -1 and 7 must reach the file unchanged, because encoding does
    // not clamp.
    s.Harmonics[9] = {123456, -1, 359, 7};
    const auto bytes = encode_settings(s);
    const QByteArray file(reinterpret_cast<const char*>(bytes.data()), 512);
    QCOMPARE(file.left(32), ints({44100, 3, -2, 2, 8, 44100, 44100, 44100}));
    // Row 9 starts 9 * 16 = 144 bytes into its copy, and each copy takes 160 bytes after the 32
    // leading ones.
    for (int copy = 0; copy < 3; ++copy)
        QCOMPARE(file.mid(32 + 160 * copy + 144, 16), ints({123456, -1, 359, 7}));

    WorkFolder folder;
    SaveSampleSettings(s, folder.stdPath("a.set"));
    QCOMPARE(readFile(folder.path("a.set")), file);
    SampleSettings back;
    LoadSampleSettings(back, folder.stdPath("a.set"));
    QCOMPARE(back, s);
}

void TestSettings::lastOccurrenceWins() {
    WorkFolder folder;
    writeFile(folder.path("d.set"), differingCopies());
    SampleSettings s;
    LoadSampleSettings(s, folder.stdPath("d.set"));
    QCOMPARE(s.SampleRate, 4);
    QCOMPARE(s.HarmonicCount, 5);
    QCOMPARE(s.Duration, 6);
    QCOMPARE(s.Channels, 2);
    QCOMPARE(s.BitsPerSample, 8);
    // The third copy wins: row 0 field 0 is 3000, and row 9 field 3 is 3000 + 90 + 3 = 3093.
    QCOMPARE(s.Harmonics[0].Frequency, 3000);
    QCOMPARE(s.Harmonics[9].Enabled, 3093);
}

void TestSettings::longerFileReadsFirst512Bytes() {
    WorkFolder folder;
    // The 88 extra bytes make 600. They must neither cause an error nor replace a value from the
    // first 512.
    writeFile(folder.path("long.set"), differingCopies() + QByteArray(88, '\x7f'));
    SampleSettings s;
    LoadSampleSettings(s, folder.stdPath("long.set"));
    QCOMPARE(s.Harmonics[9].Enabled, 3093);
}

void TestSettings::shortFileSetsWhatItHolds() {
    WorkFolder folder;
    // 100 bytes hold the leading 32, rows 0 to 3 of the first copy, and only the frequency of row
    // 4, at bytes 96 to 99.
    writeFile(folder.path("short.set"), differingCopies().left(100));
    SampleSettings s;
    s.Harmonics[4] = {-1, -1, -1, -1};
    s.Harmonics[5] = {-1, -1, -1, -1};
    try {
        LoadSampleSettings(s, folder.stdPath("short.set"));
        QFAIL("a 100-byte file loaded");
    } catch (const FileError& error) {
        QCOMPARE(error.code(), FileError::kReadBeyondEnd);
        QCOMPARE(QString(error.what()), QString("Read beyond end of file"));
    }
    // Loading is not all or nothing: values read before the end stay set although the call throws,
    // and later fields keep their old contents.
    QCOMPARE(s.SampleRate, 4);
    QCOMPARE(s.BitsPerSample, 8);
    QCOMPARE(s.Harmonics[3].Enabled, 1033);
    QCOMPARE(s.Harmonics[4].Frequency, 1040);
    QCOMPARE(s.Harmonics[4].Amplitude, -1);
    QCOMPARE(s.Harmonics[5].Frequency, -1);
}

void TestSettings::loadFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("missing file") << "none.set" << FileError::kFileNotFound;
    QTest::newRow("missing folder") << "none/a.set" << FileError::kInvalidFilename;
    QTest::newRow("a folder") << "folder.set" << FileError::kAccessDenied;
}

void TestSettings::loadFailures() {
    QFETCH(QString, name);
    QFETCH(int, code);
    WorkFolder folder;
    QDir(folder.path()).mkdir("folder.set");
    SampleSettings s;
    // A marker value: when the file cannot be opened, the settings must stay as they were, unlike
    // with a file that is too short.
    s.SampleRate = 777;
    try {
        LoadSampleSettings(s, folder.stdPath(name));
        QFAIL("loaded");
    } catch (const FileError& error) {
        QCOMPARE(error.code(), code);
    }
    QCOMPARE(s.SampleRate, 777);
}

void TestSettings::readOnlyFileLoads() {
    WorkFolder folder;
    writeFile(folder.path("ro.set"), differingCopies());
    ReadOnly guard(folder.path("ro.set"));
    REQUIRE_READ_ONLY(guard);
    SampleSettings s;
    LoadSampleSettings(s, folder.stdPath("ro.set"));
    QCOMPARE(s.SampleRate, 4);
    try {
        SaveSampleSettings(s, folder.stdPath("ro.set"));
        QFAIL("saved over a read-only file");
    } catch (const FileError& error) {
        QCOMPARE(error.code(), FileError::kAccessDenied);
    }
}

void TestSettings::rowInUse_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("enabled");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("inUse");
    QTest::newRow("first of one") << 1 << 1 << 0 << true;
    QTest::newRow("second of one") << 1 << 1 << 1 << false;
    QTest::newRow("switched off") << 3 << 0 << 2 << false;
    // Enabled is compared with 1, not tested for non-zero, so 2 counts as off.
    QTest::newRow("on is exactly 1") << 3 << 2 << 0 << false;
    QTest::newRow("count above ten") << 12 << 1 << 9 << true;
    // A count of 12 must not let index 10 through, as the last row is 9.
    QTest::newRow("no eleventh row") << 12 << 1 << 10 << false;
    QTest::newRow("count of zero") << 0 << 1 << 0 << false;
    QTest::newRow("negative count") << -5 << 1 << 0 << false;
}

void TestSettings::rowInUse() {
    QFETCH(int, count);
    QFETCH(int, enabled);
    QFETCH(int, row);
    QFETCH(bool, inUse);
    SampleSettings s;
    s.HarmonicCount = count;
    // Every row gets the same switch, so the result depends only on the count, the index and that
    // value.
    for (Harmonic& h : s.Harmonics)
        h.Enabled = enabled;
    QCOMPARE(row_in_use(s, row), inUse);
}

// The macro needs only the class declaration, so slots may be defined below it. It creates no
// application object.
QTEST_APPLESS_MAIN(TestSettings)
// What consumers beyond Start may rely on, from any 32-bit value a file can hold.
void TestSettings::rangesOfAnyValue_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("nearestRate");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("duration");
    // value, rate → nearest, rows, frequency, level, phase, duration
    QTest::newRow("lowest") << INT_MIN << INT_MIN << 8000 << 0 << 1 << 0 << 232 << 1;
    // The frequency limit is the largest whole number below half the nearest rate, not the given
    // one: 48000 / 2 - 1 = 23999. Phase is the remainder by 360, here 127.
    QTest::newRow("highest") << INT_MAX << INT_MAX << 48000 << 10 << 23999 << 100 << 127 << 100;
    // Phase wraps instead of clamping, so -1 becomes 359 and never a negative remainder.
    QTest::newRow("minus one") << -1 << 0 << 8000 << 0 << 1 << 0 << 359 << 1;
    QTest::newRow("within") << 5 << 44100 << 44100 << 5 << 5 << 5 << 5 << 5;
    // Half of 11025 is 5512.5, so 5512 passes and 5513 in the next row is lowered to it.
    QTest::newRow("at half the rate") << 5512 << 11025 << 11025 << 10 << 5512 << 100 << 112 << 100;
    QTest::newRow("above half the rate")
        << 5513 << 11025 << 11025 << 10 << 5512 << 100 << 113 << 100;
    QTest::newRow("between rates") << 30 << 23000 << 22050 << 10 << 30 << 30 << 30 << 30;
}

void TestSettings::rangesOfAnyValue() {
    QFETCH(int, value);
    QFETCH(int, rate);
    SampleSettings s;
    s.SampleRate = rate;
    s.HarmonicCount = s.Duration = s.Channels = s.BitsPerSample = value;
    for (Harmonic& h : s.Harmonics)
        h = {value, value, value, value};
    const SampleSettings in = within_ranges(s);
    QTEST(int(in.SampleRate), "nearestRate");
    QTEST(int(in.HarmonicCount), "rows");
    // rows_counted gets the raw settings and must still agree with the clamped count.
    QTEST(rows_counted(s), "rows");
    QTEST(int(in.Harmonics[9].Frequency), "frequency");
    QTEST(int(in.Harmonics[0].Amplitude), "level");
    QTEST(int(in.Harmonics[0].Phase), "phase");
    QTEST(int(in.Duration), "duration");
    // Only membership is checked here, since the table has no column for the chosen channels or
    // bits.
    QVERIFY(in.Channels == 1 || in.Channels == 2);
    QVERIFY(in.BitsPerSample == 8 || in.BitsPerSample == 16);
    QVERIFY(in.Harmonics[0].Enabled == (value == 1 ? 1 : 0));
    // Within the ranges, the settings make a sound.
    QVERIFY(plan_sound(in).has_value());
}

#include "test_settings.moc"

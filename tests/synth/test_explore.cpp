/*
 * Puts randomise and mutate through many seeded steps and checks what must hold whichever numbers
 * are drawn: locked parts stay, equal seeds give equal sounds, new sounds can be planned without
 * wrapping, long chains of mutations keep moving, and extreme settings are survived. Both
 * functions alter the sound in place and draw from the generator they are given, so the tests keep
 * a copy to compare with and give sounds under comparison separate generators. The change() helper
 * picks one of the two, letting the lock and seed tests cover both. The folding of values into a
 * range is tested by itself through reflect_into.
 */
#include "synth/explore/explore_random.h"
#include "synth/explore/sound_explorer.h"
#include "synth/sound_plan.h"

#include <QtTest>
#include <climits>
#include <cmath>
#include <numeric>

using namespace ondulo;

namespace {

ExploredSound startSound() {
    ExploredSound sound{first_start_settings(), {}};
    sound.settings.HarmonicCount = 4;
    sound.settings.Harmonics[2] = {660, 10, 30, 1};
    sound.settings.Harmonics[3] = {880, 5, 60, 1};
    // The envelope falls from 100 in the first column to 1 in the last, where 440 * 100 / 441
    // rounds down to 99.
    for (int k = 0; k < kPictureColumns; ++k)
        sound.levels[static_cast<std::size_t>(k)] = 100 - k * 100 / kPictureColumns;
    return sound;
}

// Adds the levels of the rows in use, whether enabled or not. The count is not clamped here, so it
// must not exceed the size of the Harmonics array.
int rowsSum(const SampleSettings& s) {
    int sum = 0;
    for (int k = 0; k < s.HarmonicCount; ++k)
        sum += s.Harmonics[static_cast<std::size_t>(k)].Amplitude;
    return sum;
}

double area(const EnvelopeLevels& levels) {
    return std::accumulate(levels.begin(), levels.end(), 0.0) / kPictureColumns;
}

void change(ExploredSound& sound, bool randomising, const ExploreLocks& locks, ExploreRandom& r) {
    if (randomising)
        randomise(sound, SoundCategory::Chord, locks, r);
    else
        mutate(sound, locks, r);
}

} // namespace

class TestExplore : public QObject {
    Q_OBJECT
private slots:
    void locksKeepTheirParts_data();
    void locksKeepTheirParts();
    void aSeedGivesTheSameSound();
    void newSoundsCanBeMadeAndDoNotWrap_data();
    void newSoundsCanBeMadeAndDoNotWrap();
    void mutationsKeepWandering_data();
    void mutationsKeepWandering();
    void reflection_data();
    void reflection();
    void settingsFromAnywhereWalkSafely_data();
    void settingsFromAnywhereWalkSafely();
};

void TestExplore::locksKeepTheirParts_data() {
    QTest::addColumn<bool>("randomising");
    QTest::addColumn<int>("lockedRows"); // a bit per row
    QTest::addColumn<bool>("envelope");
    QTest::addColumn<bool>("duration");
    QTest::addColumn<bool>("format");
    for (const bool randomising : {true, false}) {
        const char* what = randomising ? "randomise" : "mutate";
        // The lowest bit is row 1, so 0b1001 locks rows 1 and 4. The start sound uses four rows,
        // which puts row 8 (bit 7) outside it, and 0x3ff locks all ten.
        QTest::addRow("%s: rows 1 and 4", what) << randomising << 0b1001 << false << false << false;
        QTest::addRow("%s: row 8, beyond those in use", what)
            << randomising << 0b10000000 << false << false << false;
        QTest::addRow("%s: envelope", what) << randomising << 0 << true << false << false;
        QTest::addRow("%s: duration and format", what) << randomising << 0 << false << true << true;
        QTest::addRow("%s: everything", what) << randomising << 0x3ff << true << true << true;
    }
}

void TestExplore::locksKeepTheirParts() {
    QFETCH(bool, randomising);
    QFETCH(int, lockedRows);
    QFETCH(bool, envelope);
    QFETCH(bool, duration);
    QFETCH(bool, format);
    ExploreLocks locks;
    for (std::size_t k = 0; k < locks.rows.size(); ++k)
        locks.rows[k] = (lockedRows >> k & 1) != 0;
    locks.envelope = envelope;
    locks.duration = duration;
    locks.format = format;
    const ExploredSound start = startSound();
    ExploredSound sound = start;
    ExploreRandom random(7);
    bool changed = false;
    // The steps build on one another, yet each result is compared with the untouched start, so
    // slow drift in a locked part is caught too.
    for (int step = 0; step < 300; ++step) {
        change(sound, randomising, locks, random);
        const SampleSettings& s = sound.settings;
        for (std::size_t k = 0; k < locks.rows.size(); ++k)
            if (locks.rows[k]) {
                QCOMPARE(s.Harmonics[k], start.settings.Harmonics[k]);
                // A lock also holds whether the row is in use. With four rows at the start,
                // locking row 4 (k = 3) keeps the count at 4 or more, while locking row 8 (k = 7)
                // keeps it at 7 or less.
                QCOMPARE(static_cast<int>(k) < s.HarmonicCount,
                         static_cast<int>(k) < start.settings.HarmonicCount);
            }
        if (envelope)
            QCOMPARE(sound.levels, start.levels);
        if (duration)
            QCOMPARE(s.Duration, start.settings.Duration);
        if (format) {
            QCOMPARE(s.SampleRate, start.settings.SampleRate);
            QCOMPARE(s.Channels, start.settings.Channels);
            QCOMPARE(s.BitsPerSample, start.settings.BitsPerSample);
        }
        // One difference at any step is enough; a later return to the start does not clear it.
        // With everything locked it must stay false.
        changed = changed || !(sound == start);
    }
    // What is not locked did change.
    QCOMPARE(changed, lockedRows != 0x3ff || !envelope);
}

void TestExplore::aSeedGivesTheSameSound() {
    for (const bool randomising : {true, false}) {
        ExploredSound a = startSound(), b = startSound(), c = startSound();
        // Equal seeds need separate generators: with a shared one, the draws for `a` would move
        // `b` along the sequence.
        ExploreRandom ra(42), rb(42), rc(43);
        for (int step = 0; step < 20; ++step) {
            change(a, randomising, {}, ra);
            change(b, randomising, {}, rb);
            change(c, randomising, {}, rc);
        }
        QVERIFY(a == b);
        QVERIFY(!(a == c));
    }
}

void TestExplore::newSoundsCanBeMadeAndDoNotWrap_data() {
    // The category travels as an int, so SoundCategory needs no metatype declaration.
    QTest::addColumn<int>("category");
    for (const SoundCategory category : kSoundCategories)
        QTest::newRow(category_key(category).data()) << static_cast<int>(category);
}

// Every new sound is one Start can write, every row is heard, and the rows in use add up to
// no more than full scale, so that no sample wraps around.
void TestExplore::newSoundsCanBeMadeAndDoNotWrap() {
    QFETCH(int, category);
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        ExploredSound sound = startSound();
        ExploreRandom random(seed);
        randomise(sound, static_cast<SoundCategory>(category), {}, random);
        const SampleSettings& s = sound.settings;
        QVERIFY(plan_sound(s).has_value());
        // The upper bound leaves five points below full scale, and the lower one rules out a sound
        // that is nearly silent.
        QVERIFY(rowsSum(s) <= 95);
        QVERIFY(rowsSum(s) >= 50);
        for (int k = 0; k < s.HarmonicCount; ++k) {
            const Harmonic& h = s.Harmonics[static_cast<std::size_t>(k)];
            // Frequencies must stay below half the sample rate, the most that rate can carry. The
            // division rounds down: at 11025 Hz the highest allowed is 5511.
            QVERIFY2(h.Frequency >= 20 && h.Frequency < s.SampleRate / 2,
                     qPrintable(QString::number(h.Frequency)));
            QVERIFY(h.Phase >= 0 && h.Phase < 360);
            QCOMPARE(h.Enabled, 1);
        }
        // An envelope close to zero throughout would silence the sound however loud its rows are.
        QVERIFY(area(sound.levels) > 2);
        QVERIFY(*std::max_element(sound.levels.begin(), sound.levels.end()) <= 100);
    }
}

void TestExplore::mutationsKeepWandering_data() {
    QTest::addColumn<int>("start"); // 0 the start sound, 1 all silent, 2 all at full
    QTest::newRow("a sound") << 0;
    QTest::newRow("silence") << 1;
    QTest::newRow("everything at full") << 2;
}

// A thousand mutations in a row do not settle: over the last 500, the sound a hundred steps
// on still differs by several points in its rows' levels and its envelope's area, and both
// keep a spread.
void TestExplore::mutationsKeepWandering() {
    QFETCH(int, start);
    ExploredSound sound = startSound();
    // The two extremes put all ten rows in use, with rows and envelope at the very bottom or top,
    // where a walk could get stuck.
    if (start != 0) {
        for (Harmonic& h : sound.settings.Harmonics)
            h.Amplitude = start == 1 ? 0 : 100;
        sound.settings.HarmonicCount = 10;
        sound.levels.fill(start == 1 ? 0 : 100);
    }
    ExploreRandom random(1);
    std::vector<ExploredSound> chain;
    for (int step = 0; step < 1000; ++step) {
        mutate(sound, {}, random);
        chain.push_back(sound);
        // This holds from the first step on. Starting with everything at full, the rows add up to
        // 1000, so a single mutation must already bring them down to 100 or less.
        QVERIFY(rowsSum(sound.settings) <= 100);
    }
    double levelMoves = 0, areaMoves = 0, spread = 0;
    int n = 0;
    // Pairs run from steps 500 and 600 to 899 and 999, so n ends at 400. The first half of the
    // chain is left out to let the effect of the start fade.
    for (std::size_t k = 500; k + 100 < chain.size(); ++k, ++n) {
        const ExploredSound& a = chain[k];
        const ExploredSound& b = chain[k + 100];
        for (std::size_t row = 0; row < 10; ++row)
            levelMoves +=
                std::abs(a.settings.Harmonics[row].Amplitude - b.settings.Harmonics[row].Amplitude);
        areaMoves += std::abs(area(a.levels) - area(b.levels));
        double mean = 0, square = 0;
        for (const Harmonic& h : a.settings.Harmonics) {
            mean += h.Amplitude / 10.0;
            square += h.Amplitude * h.Amplitude / 10.0;
        }
        // The standard deviation of the ten levels, from the mean of the squares less the square
        // of the mean: five rows at 0 and five at 20 give sqrt(200 - 100) = 10. When all levels
        // are equal, rounding can leave a tiny negative number, which max keeps from the square
        // root.
        spread += std::sqrt(std::max(square - mean * mean, 0.0));
    }
    // The sum covers ten rows for each pair, so this is the average move of one row.
    levelMoves /= n * 10;
    areaMoves /= n;
    spread /= n;
    // All three figures go into each failure message, as the thresholds are easier to judge
    // together.
    const QByteArray figures = QByteArray::number(levelMoves) + " " +
                               QByteArray::number(areaMoves) + " " + QByteArray::number(spread);
    QVERIFY2(levelMoves > 5, figures);
    QVERIFY2(areaMoves > 3, figures);
    QVERIFY2(spread > 5, figures);
}

void TestExplore::reflection_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("inside") << 37 << 37;
    QTest::newRow("low end") << 0 << 0;
    QTest::newRow("high end") << 100 << 100;
    QTest::newRow("below") << -3 << 3;
    QTest::newRow("above") << 104 << 96;
    // Reflection between 0 and 100 repeats every 200: 205 leaves 5, which is inside, whereas 104
    // is past the top and folds back to 200 - 104 = 96.
    QTest::newRow("far above") << 205 << 5;
    QTest::newRow("the largest int") << INT_MAX << 47; // 2147483647 mod 200 = 47
    // 2147483648 mod 200 is 48, and the negative side mirrors the positive. The value has no
    // positive counterpart in an int, so simply negating it would overflow.
    QTest::newRow("the smallest int") << INT_MIN << 48;
}

void TestExplore::reflection() {
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(reflect_into(value, 0, 100), expected);
}

void TestExplore::settingsFromAnywhereWalkSafely_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("level"); // of rows 1 and 2, locked
    QTest::newRow("the largest row count") << INT_MAX << 10;
    QTest::newRow("the smallest row count") << INT_MIN << 10;
    // Twice 2^30 is 2^31, one more than the largest int, so adding the two locked levels in an int
    // would overflow.
    QTest::newRow("two locked rows at 2^30 %") << 3 << (1 << 30);
    QTest::newRow("two locked rows at the largest level") << 10 << INT_MAX;
}

// A settings file may hold any numbers: randomise and mutate walk from them without
// overflowing (the sanitizers' build checks every step) and what they change lies in range.
void TestExplore::settingsFromAnywhereWalkSafely() {
    QFETCH(int, count);
    QFETCH(int, level);
    ExploreLocks locks;
    locks.rows[0] = locks.rows[1] = true;
    for (std::uint64_t seed = 1; seed <= 200; ++seed) {
        ExploredSound sound;
        sound.settings.HarmonicCount = count;
        for (std::size_t k = 0; k < 10; ++k)
            sound.settings.Harmonics[k] = {440, k < 2 ? level : 50, 0, 1};
        ExploreRandom random(seed);
        // mutate works on a copy, so that randomise below also starts from the extreme settings.
        ExploredSound mutated = sound;
        mutate(mutated, locks, random);
        // The count is clamped before it serves as an index, since this test does not demand that
        // mutate bring it into range. Rows 0 and 1 are skipped because they are locked and may
        // hold huge levels.
        for (int k = 2; k < std::clamp(mutated.settings.HarmonicCount, 0, 10); ++k) {
            const Harmonic& h = mutated.settings.Harmonics[static_cast<std::size_t>(k)];
            QVERIFY(h.Amplitude >= 0 && h.Amplitude <= 100);
        }
        QCOMPARE(mutated.settings.Harmonics[0].Amplitude, level); // locked: as it was
        randomise(sound, SoundCategory::Bell, locks, random);
        // Unlike after mutate, the count itself must now lie in range, even from INT_MAX or
        // INT_MIN.
        QVERIFY(sound.settings.HarmonicCount >= 1 && sound.settings.HarmonicCount <= 10);
        QCOMPARE(sound.settings.Harmonics[1].Amplitude, level);
    }
}

// No application object is created, as these tests need no event loop.
QTEST_APPLESS_MAIN(TestExplore)
#include "test_explore.moc"

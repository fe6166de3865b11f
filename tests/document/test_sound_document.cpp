/*
 * Runs commands on a SoundDocument and compares its whole state, captured as a State value, before
 * and after undo and redo. A table drives one command at a time and tells which parts it changes
 * and whether it leaves a step; another test undoes in the middle of a stroke; the last plays
 * seeded random commands against a list of expected states. Each document begins from firstStart,
 * which must leave nothing to undo, so that the steps met are the test's own. Commands act at once
 * but the changed signal comes from the event loop, so events must be processed before the signal
 * is looked at.
 */
#include "document/sound_document.h"
#include "picture/bitmap_file.h"
#include "settings/settings_file.h"
#include "synth/explore/envelope_shapes.h"
#include "synth/explore/explore_random.h"
#include "synth/explore/sound_explorer.h"
#include "synth/sample_stats.h"
#include "synth/sound_plan.h"
#include "work_folder.h"

#include <QSignalSpy>
#include <QtTest>
#include <climits>
#include <random>

using namespace ondulo;
using Field = SoundDocument::RowField;
using Pen = SoundDocument::Pen;

namespace {

/// All a document holds that a step may carry.
struct State {
    QImage picture;
    WholeSound whole;
    // Held beside `whole` because WholeSound has no place for it.
    QString soundName;
    bool operator==(const State&) const = default;
};

// The inner braces fill WholeSound by position, so their order must follow the order of its
// fields.
State stateOf(const SoundDocument& d) {
    return {d.picture().image(),
            {d.settings(), d.pictureName(), d.settingsName(), d.fitLine(), d.fitSource()},
            d.soundName()};
}

// Goes through the document's setters one field at a time. A row counts as enabled only when its
// number is exactly 1; any other value switches it off.
void setSettings(SoundDocument& d, const SampleSettings& s) {
    d.setSampleRate(s.SampleRate);
    d.setChannels(s.Channels);
    d.setBitsPerSample(s.BitsPerSample);
    d.setDuration(s.Duration);
    d.setHarmonicCount(s.HarmonicCount);
    for (int k = 0; k < SampleSettings::kRows; ++k) {
        const Harmonic& h = s.Harmonics[static_cast<std::size_t>(k)];
        d.setRow(k, Field::Frequency, h.Frequency);
        d.setRow(k, Field::Amplitude, h.Amplitude);
        d.setRow(k, Field::Phase, h.Phase);
        d.setRowEnabled(k, h.Enabled == 1);
    }
}

/// A document as a first start leaves it: its settings, the Λ, the default names, no steps.
void firstStart(SoundDocument& d) {
    setSettings(d, first_start_settings());
    d.drawFirstStart();
    d.namePicture("default.bmp");
    d.nameSettings("default.set");
    d.nameSound("default.wav");
}

/// A value a settings file may hold: often one at an edge of the 32-bit range.
std::int32_t anyValue(std::mt19937& random) {
    // Half of the draws come from these edges, where a negation, sum or product is likeliest to
    // overflow; a uniform 32-bit draw would almost never hit them.
    static constexpr std::int32_t kEdges[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 100, INT_MAX};
    if (random() % 2 == 0)
        return kEdges[random() % std::size(kEdges)];
    // The unsigned draw wraps into the signed range, so 4294967295 becomes -1 and negative values
    // are as likely as the others.
    return static_cast<std::int32_t>(random());
}

SampleSettings anySettings(std::mt19937& random) {
    SampleSettings s;
    for (std::int32_t* field :
         {&s.SampleRate, &s.HarmonicCount, &s.Duration, &s.Channels, &s.BitsPerSample})
        *field = anyValue(random);
    // Values inside braces are evaluated left to right, so a seed gives the same rows with any
    // compiler.
    for (Harmonic& h : s.Harmonics)
        h = {anyValue(random), anyValue(random), anyValue(random), anyValue(random)};
    return s;
}

} // namespace

class TestSoundDocument : public QObject {
    Q_OBJECT
private slots:
    void commandsAndTheirSteps_data();
    void commandsAndTheirSteps();
    void aStepUndoneInAStrokeEndsIt();
    void randomCommandSequences();
};

// The first three flags are what the changed signal must report. With `step` false the command
// must leave nothing behind for undo, so both undo and redo are then expected to change nothing.
void TestSoundDocument::commandsAndTheirSteps_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("settings");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("names");
    QTest::addColumn<bool>("step");           // undo takes it back, redo does it again
    QTest::addColumn<QString>("pictureName"); // after it
    // command                          settings picture names  step
    QTest::newRow("stroke") << "stroke" << false << true << false << true << QString("default.bmp");
    QTest::newRow("erasing stroke")
        << "erase" << false << true << false << true << QString("default.bmp");
    QTest::newRow("clear") << "clear" << false << true << false << true << QString("default.bmp");
    QTest::newRow("new sound") << "new sound" << true << true << false << true
                               << QString("default.bmp");
    // Differs from the row above only in the picture flag: the levels handed over must be ignored
    // when the envelope is kept.
    QTest::newRow("new sound, envelope kept")
        << "new sound, envelope kept" << true << false << false << true << QString("default.bmp");
    QTest::newRow("library sound")
        << "library sound" << true << true << true << true << QString("bell-004.bmp");
    QTest::newRow("analysis") << "analysis" << true << true << true << true
                              << QString("/sounds/door.bmp");
    QTest::newRow("a row typed") << "row" << true << false << false << false
                                 << QString("default.bmp");
    QTest::newRow("the format") << "format" << true << false << false << false
                                << QString("default.bmp");
    QTest::newRow("settings loaded")
        << "load settings" << true << false << false << false << QString("default.bmp");
    // Only the file name is compared, since the real path lies in a temporary folder that differs
    // from run to run.
    QTest::newRow("picture opened")
        << "open picture" << false << true << true << false << QString("black.bmp");
    QTest::newRow("settings saved as")
        << "name settings" << false << false << true << false << QString("default.bmp");
    QTest::newRow("sound opened") << "name sound" << false << false << true << false
                                  << QString("default.bmp");
}

void TestSoundDocument::commandsAndTheirSteps() {
    QFETCH(QString, command);
    QFETCH(bool, settings);
    QFETCH(bool, picture);
    QFETCH(bool, names);
    QFETCH(bool, step);
    QFETCH(QString, pictureName);
    WorkFolder folder;
    SoundDocument d;
    firstStart(d);
    // Delivers the notice that firstStart itself caused. Without this the spy would catch the
    // set-up's changes together with the command's.
    QCoreApplication::processEvents();
    QSignalSpy spy(&d, &SoundDocument::changed);
    const State before = stateOf(d);

    SampleSettings other = first_start_settings();
    other.SampleRate = 22050;
    other.Harmonics[0].Frequency = 880;
    EnvelopeLevels flat{};
    flat.fill(50);
    if (command == "stroke") {
        d.beginStroke(Pen::Draw, {10, 50});
        d.strokeTo(Pen::Draw, {100, 50});
        d.endStroke();
    } else if (command == "erase") {
        // A stroke of a single point. The table expects the picture to change, so this point must
        // touch something the first-start drawing made black.
        d.beginStroke(Pen::Erase, {220, 2});
        d.endStroke();
    } else if (command == "clear") {
        d.clear();
    } else if (command == "new sound") {
        d.replaceWhole({other, flat}, true);
    } else if (command == "new sound, envelope kept") {
        d.replaceWhole({other, flat}, false);
    } else if (command == "library sound") {
        // The names are given in the callback rather than by namePicture and nameSettings
        // afterwards, which make no step. This way one undo has to bring back settings, picture
        // and names together.
        d.replaceWhole({other, flat}, true, [](WholeSound& named) {
            named.pictureName = "bell-004.bmp";
            named.settingsName = "bell-004.set";
        });
    } else if (command == "analysis") {
        d.replaceWhole({other, flat}, true, [](WholeSound& named) {
            named.pictureName = "/sounds/door.bmp";
            named.fitLine = "совпадение 41,2 дБ";
            named.fitSource = "/sounds/door.flac";
        });
    } else if (command == "row") {
        d.setRow(3, Field::Amplitude, 70);
    } else if (command == "format") {
        d.setSampleRate(22050);
        d.setChannels(2);
    } else if (command == "load settings") {
        SaveSampleSettings(other, folder.stdPath("other.set"));
        d.loadSettings(folder.path("other.set"));
    } else if (command == "open picture") {
        save_bitmap(QImage(441, 100, QImage::Format_RGB32), folder.path("black.bmp"));
        d.openPicture(folder.path("black.bmp"));
    } else if (command == "name settings") {
        d.nameSettings(folder.path("other.set"));
    } else if (command == "name sound") {
        d.nameSound(folder.path("other.wav"));
    }
    // Taken before events are processed: the state must already be final while the signal is still
    // pending.
    const State after = stateOf(d);

    // Said once, when the turn ends, with what changed.
    QCOMPARE(spy.size(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(spy.size(), 1);
    const auto change = spy.at(0).at(0).value<DocumentChange>();
    QCOMPARE(change.settings, settings);
    QCOMPARE(change.picture, picture);
    QCOMPARE(change.names, names);
    // Clearing also changes the picture but is not a stroke, so this flag cannot simply follow the
    // picture flag.
    QCOMPARE(change.stroke, command == "stroke" || command == "erase");
    // Checks the table against the states themselves, so a signal that reports a change which did
    // not happen, or misses one that did, fails either here or above.
    QCOMPARE(after.whole.settings != before.whole.settings, settings);
    QCOMPARE(after.picture != before.picture, picture);
    QCOMPARE(QFileInfo(d.pictureName()).fileName(), QFileInfo(pictureName).fileName());

    d.undo();
    QVERIFY(stateOf(d) == (step ? before : after)); // names and fit line included
    d.redo();
    QVERIFY(stateOf(d) == after);
}

// Ctrl+Z in the middle of a stroke ends the step; what the stroke draws on is a step of its
// own.
void TestSoundDocument::aStepUndoneInAStrokeEndsIt() {
    SoundDocument d;
    firstStart(d);
    const State start = stateOf(d);
    d.beginStroke(Pen::Draw, {10, 50});
    d.strokeTo(Pen::Draw, {100, 50});
    const State first = stateOf(d);
    d.undo();
    QVERIFY(stateOf(d) == start);
    QVERIFY(!d.strokeOpen());
    // No beginStroke comes first: a move after the undo must open a new stroke by itself.
    d.strokeTo(Pen::Draw, {100, 80});
    QVERIFY(d.strokeOpen());
    d.endStroke();
    // A single undo has to reach the start, which shows that the first part did not stay behind as
    // a step.
    d.undo();
    QVERIFY(stateOf(d) == start);
    // The first part was undone before the second began: redo brings the second alone.
    d.redo();
    QVERIFY(stateOf(d) != first);
    // The second part runs on from (100, 50), where the first ended, to (100, 80), so (100, 60)
    // lies on it. (50, 50) lies only on the first part and must stay white.
    QVERIFY(d.picture().isBlack(100, 60));
    QVERIFY(!d.picture().isBlack(50, 50));
}

// Random sequences of commands, with settings of any 32-bit value: after each, the document is
// what a model of its steps says; undoing all of them gives the start, redoing all the end,
// names included. Under the sanitisers, nothing a command computes overflows.
void TestSoundDocument::randomCommandSequences() {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        ExploreRandom explore(seed);
        SoundDocument d;
        firstStart(d);
        // The model: `states[at]` is what the document should hold now, the entries before it can
        // be reached by undo and those after it by redo.
        std::vector<State> states{stateOf(d)};
        std::size_t at = 0;
        for (int op = 0; op < 60; ++op) {
            const State before = stateOf(d);
            bool isStep = true;
            // Five of the eight values are commands, two undo and one redoes. History therefore
            // tends to grow, yet new commands often follow an undo and have to cut off what could
            // be redone.
            switch (random() % 8) {
            case 0: {
                const Pen pen = random() % 3 == 0 ? Pen::Erase : Pen::Draw;
                const auto point = [&] {
                    // x runs from -20 to 459 and y from -20 to 119, so strokes also start, end or
                    // pass outside the picture.
                    return QPoint(static_cast<int>(random() % 480) - 20,
                                  static_cast<int>(random() % 140) - 20);
                };
                d.beginStroke(pen, point());
                // Up to three further points; with none the stroke is a single dot.
                for (int k = static_cast<int>(random() % 4); k > 0; --k)
                    d.strokeTo(pen, point());
                d.endStroke();
                break;
            }
            case 1:
                d.clear();
                break;
            case 2:
            case 3: {
                // Starts from the document's present settings, which an earlier outside sound may
                // have filled with extreme values, so randomise and mutate have to cope with those
                // too.
                ExploredSound sound{d.settings(), envelope_levels(d.picture().blackMask())};
                ExploreLocks locks;
                for (bool& row : locks.rows)
                    row = random() % 4 == 0;
                locks.envelope = random() % 2 == 0;
                if (random() % 2 == 0)
                    randomise(sound, kSoundCategories[random() % std::size(kSoundCategories)],
                              locks, explore);
                else
                    mutate(sound, locks, explore);
                // A locked envelope keeps the picture as drawn instead of redrawing it from the
                // levels.
                d.replaceWhole(sound, !locks.envelope);
                break;
            }
            case 4: {
                // A sound from outside: settings of any value, other names.
                EnvelopeLevels levels{};
                for (auto& level : levels)
                    level = static_cast<int>(random() % 101);
                const QString name = QString::number(random());
                const SampleSettings settings = anySettings(random);
                d.replaceWhole({settings, levels}, random() % 2 == 0, [&](WholeSound& named) {
                    named.pictureName = name + ".bmp";
                    named.fitLine = name;
                });
                // Settings must be kept exactly as given, however wild; bringing them into range
                // is left to settingsInRange.
                QVERIFY(d.settings() == settings);
                QCOMPARE(d.pictureName(), name + ".bmp");
                QCOMPARE(d.fitLine(), name);
                break;
            }
            case 5:
            case 6:
                isStep = false;
                d.undo();
                // At the start there is nothing to undo: the index stays at 0 and the document
                // must not change either.
                at -= at > 0 ? 1 : 0;
                break;
            default:
                isStep = false;
                d.redo();
                // Moves only if a later state exists. With three states and `at` 2, redo must do
                // nothing.
                at += at + 1 < states.size() ? 1 : 0;
                break;
            }
            // A command that changes nothing, such as clearing an empty picture, must add no step,
            // and whatever could be redone before it must remain.
            if (isStep && stateOf(d) != before) {
                // Drops the undone states first. With states 0 to 4 and `at` 2, entries 3 and 4 go
                // and the new state becomes entry 3.
                states.resize(at + 1);
                states.push_back(stateOf(d));
                ++at;
            }
            QVERIFY2(stateOf(d) == states[at],
                     qPrintable(QString("seed %1, op %2").arg(seed).arg(op)));
            // What the window and the preview compute from any settings.
            const SampleSettings& s = d.settings();
            (void)highest_sum_percent(s, highest_level(d.picture().blackMask()));
            (void)plan_sound(s);
            // Whatever the raw settings are, the version in range must always give a plan, while
            // plan_sound on the raw ones may give none.
            const SampleSettings inRange = d.settingsInRange();
            QVERIFY(inRange.HarmonicCount >= 0 && inRange.HarmonicCount <= SampleSettings::kRows);
            QVERIFY(plan_sound(inRange).has_value());
        }
        // Exactly `at` undos lead to the start, so the document has to remember every step of the
        // run, up to 60.
        for (std::size_t k = 0; k < at; ++k)
            d.undo();
        QVERIFY2(stateOf(d) == states.front(), qPrintable(QString("seed %1").arg(seed)));
        // Redoes past the point where the loop stopped, so steps still undone at that moment are
        // covered as well.
        for (std::size_t k = 0; k + 1 < states.size(); ++k)
            d.redo();
        QVERIFY2(stateOf(d) == states.back(), qPrintable(QString("seed %1").arg(seed)));
    }
}

// Runs under a QCoreApplication, which is enough for the event loop and QImage; a test added here
// cannot use widgets.
QTEST_GUILESS_MAIN(TestSoundDocument)
#include "test_sound_document.moc"

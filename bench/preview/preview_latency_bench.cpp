// Measures the live preview against a real sound server: a private PulseAudio server with a
// null sink, started and stopped here, whose monitor is recorded at 1 ms reads with the time
// each sample arrived (the low-latency record stream also keeps the null sink rendering near
// real time). The real window runs (offscreen) with the real PulseAudio output; events are
// sent to it as a user's would be, and times are taken on the same monotonic clock.
//   key -> sound:  note keys pressed at random intervals while the preview plays once and has
//                  fallen silent; from the key event to the first recorded sample of the onset;
//   edit -> sound: while the preview loops silence, half the edits type a harmonic's amplitude
//                  from 0 to 100 %, half begin a pen stroke that makes a silent column full
//                  (with "С места правки", so the playhead moves there); from the event to the
//                  first recorded sample that differs (is not silence);
//   soak:          a steady tone looped while pen strokes (drawing and erasing, never silencing
//                  a column) come at about 100 a second and ondulo-render writes the longest
//                  sound in a loop beside it; the stream's underflows, and the gaps (three or
//                  more zero samples in a row) in the recording.
// Also the generator's cost: the player filling 5 ms blocks of ten rows at 48 kHz stereo, in
// per cent of one core.
// The figures include the recording path (a read of 1 ms and the record stream's latency,
// printed beside them), so they are upper bounds of what a listener would hear.
// Usage: preview_latency_bench [--presses N] [--midi-notes N] [--edits N] [--soak-seconds S]
//                              [--seed N]
//        (defaults 200, 200, 600, 1).
#include "audio/pulse_device.h"
#include "audio/rewind_pacing.h"
#include "main_form/main_form.h"
#include "main_form/picture_box.h"
#include "main_form/user_dialogs.h"
#include "monitor_recorder.h"
#ifdef ONDULO_BENCH_JACK
#include "jack_midi_sender.h"
#endif
#include "preview/preview_form.h"
#include "private_sound_server.h"
#include "synth/instrument/instrument_engine.h"
#include "window_mouse.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <thread>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kRecordRate = 44100;

// No box is ever wanted here: say it and go on.
class BenchDialogs : public ondulo::UserDialogs {
public:
    void messageBox(const QString& text) override { say(text); }
    void warningBox(QWidget*, const QString& text) override { say(text); }
    void errorBox(QWidget*, const QString& text) override { say(text); }
    bool execute(QWidget*, ondulo::FileDialog&) override { return false; }

private:
    static void say(const QString& text) { std::fprintf(stderr, "window: %s\n", qPrintable(text)); }
};

// Runs the window's event loop for `ms` milliseconds, its timers at their own times.
void run(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Work beside the window while it lives: the longest sound rendered to disk again and again
// by ondulo-render and, with `busyThreads`, threads that keep cores busy.
class BesideWork {
public:
    BesideWork(const std::string& folder, int busyThreads) {
        // Ten rows, as the engine's own benchmark has them.
        std::string rows;
        for (int k = 1; k <= 10; ++k)
            rows += " --harmonic " + std::to_string(k) + "=" + std::to_string(110 * k) + ",9," +
                    std::to_string(30 * k) + ",on";
        command_ = std::string(ONDULO_RENDER) +
                   " --quiet --settings default.set --rate 44100 --channels 2" +
                   " --bits 16 --duration 1521 --harmonics 10" + rows + " --output '" + folder +
                   "/longest.wav' default.bmp >/dev/null";
        threads_.emplace_back([this] {
            while (!done_.load())
                if (std::system(command_.c_str()) == 0)
                    ++renders_;
        });
        for (int k = 0; k < busyThreads; ++k)
            threads_.emplace_back([this] {
                volatile std::uint64_t spin = 0;
                while (!done_.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BesideWork() { stop(); }
    int stop() {
        done_ = true;
        for (std::thread& thread : threads_)
            if (thread.joinable())
                thread.join();
        return renders_.load();
    }

private:
    std::string command_;
    std::atomic<bool> done_{false};
    std::atomic<int> renders_{0};
    std::vector<std::thread> threads_;
};

struct Figures {
    std::vector<double> ms;
    int loudBefore = 0; ///< events left out: the 40 ms before them were not silent
    int unheard = 0;    ///< events left out: nothing heard within a second

    void add(const std::optional<double>& ms, bool loud) {
        if (ms)
            this->ms.push_back(*ms);
        else if (loud)
            ++loudBefore;
        else
            ++unheard;
    }

    double percentile(double q) const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const auto rank =
            static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
        return sorted[std::max<std::size_t>(rank, 1) - 1];
    }
    void row(const char* name, const char* goal) const {
        if (ms.empty()) {
            std::printf("| %s | - | - | - | - | 0 | %d, %d | %s |\n", name, loudBefore, unheard,
                        goal);
            return;
        }
        std::printf("| %s | %.1f | %.1f | %.1f | %.1f | %zu | %d, %d | %s |\n", name,
                    percentile(0.5), percentile(0.95), percentile(0.99), percentile(1.0), ms.size(),
                    loudBefore, unheard, goal);
    }
};

class Bench {
public:
    Bench(TF1& window, ondulo::PulseDevice& output, MonitorRecorder& recorder, unsigned seed)
        : window_(window), form_(*window.PreviewForm()),
          picture_(window.findChild<ondulo::PictureBox*>("BMP_sample")), mouse_(window, picture_),
          output_(output), recorder_(recorder), random_(seed) {}

    Figures keyToSound(int presses);
#ifdef ONDULO_BENCH_JACK
    /// From a MIDI note sent through JACK (the start of its cycle) to its sound, `notes` times.
    Figures midiToSound(int notes, JackMidiSender& jack);
#endif
    struct Edits {
        Figures harmonic, envelope, all;
    };
    Edits editToSound(int edits);
    struct Soak {
        std::int64_t underruns = 0;
        int gaps = 0;
        double gapMs = 0;
        int strokes = 0;
        int renders = 0;
        double seconds = 0;
    };
    Soak soak(int seconds);
    struct Clicks {
        int steps = 0;   ///< sample steps beyond the fade's bound
        int largest = 0; ///< the largest step
        int bound = 0;
        int changes = 0; ///< changes made
        std::int64_t underruns = 0;
        int renders = 0;
    };
    /// A 441 Hz tone changed every 10 ms for `seconds` ("edits": to its inverse and back;
    /// "notes": two note keys in turn; "seeks": strokes with «С места правки») while the
    /// longest sound renders to disk beside it; the recording's steps counted.
    Clicks clicks(const char* what, int seconds);
    /// From «Пауза» or «Стоп» of the player to the silence that follows, `times` each.
    Figures playerToSilence(int times);
    /// The window's thread's processor time while the preview plays with the scope shown, in
    /// per cent of a core.
    double windowCostPercent(int seconds);
    int busyThreads = 0; ///< threads kept busy beside the soak and the clicks

private:
    int uniform(int low, int high) {
        return std::uniform_int_distribution(low, high)(random_);
    }
    QLineEdit* edit(const char* name) {
        return window_.findChild<QLineEdit*>(name);
    }
    /// Clicks go to the window's buttons as a user's do.
    QPushButton* button(const char* name) {
        return window_.findChild<QPushButton*>(name);
    }
    QCheckBox* box(const char* name) {
        return form_.findChild<QCheckBox*>(name);
    }
    // Types `text` over the whole of `name`'s text, in one key event.
    void type(const char* name, const QString& text) {
        QLineEdit* line = edit(name);
        line->selectAll();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(line, &press);
    }
    void stroke(Qt::MouseButton button, int x0, int y0, int x1, int y1) {
        mouse_.press(button, x0, y0);
        mouse_.move(x1, y1);
        mouse_.release(button, x1, y1);
    }
    // A clear picture with columns `from` .. `to` drawn at `row` (0 the top: full), in a
    // stroke that begins right of the marker (kept over columns 0..2) and goes one pixel
    // beyond `from`: a line leaves out its last pixel.
    void picture(int from, int to, int row) {
        button("ClearButton")->click();
        stroke(Qt::LeftButton, to, row, from - 1, row);
    }
    /// A 441 Hz tone at half of full scale at 44100 Hz over a full envelope.
    void tone441() {
        window_.findChild<QRadioButton*>("RadioButton44100")->click();
        type("Edit1", "441");
        type("Edit11", "50");
        type("Edit21", "0");
        picture(0, 440, 0);
    }
    /// A burst of 20 columns at the start of a second's silence, played once: each note
    /// plays it from its start, transposed. The preview plays, silent.
    void burstOnce() {
        type("Edit1", "440");
        type("Edit11", "50");
        picture(0, 19, 0);
        box("RepeatBox")->setChecked(false);
        form_.play(0);
        run(1500);
    }
    /// The preview looping, the playhead moved by strokes when `fromEdit`, heard a moment.
    void playLoop(bool fromEdit) {
        box("RepeatBox")->setChecked(true);
        box("FromEditBox")->setChecked(fromEdit);
        form_.play(0);
        run(500);
    }
    /// The time from `event` to the first recorded sample that is not silence; nothing when
    /// none came within a second or, setting `loud`, the 40 ms before the event were not silent.
    std::optional<double> heardAfter(Clock::time_point event, bool& loud);

    TF1& window_;
    TPreviewForm& form_;
    ondulo::PictureBox* picture_;
    Mouse mouse_;
    ondulo::PulseDevice& output_;
    MonitorRecorder& recorder_;
    std::mt19937 random_;
};

// The window's loop runs meanwhile.
std::optional<double> Bench::heardAfter(Clock::time_point event, bool& loud) {
    loud = false;
    const std::int64_t from = recorder_.firstAfter(event - 40ms);
    std::int64_t next = from;
    std::optional<double> heard;
    bool done = false;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const std::int64_t count = recorder_.count();
        for (; next < count && !done; ++next) {
            if (recorder_.sample(next) == 0)
                continue;
            if (recorder_.timeOf(next) >= event)
                heard = msBetween(event, recorder_.timeOf(next));
            else
                loud = true;
            done = true;
        }
        if (done || Clock::now() - event > 1s)
            loop.quit();
    });
    poll.start(1);
    loop.exec();
    return heard;
}

Figures Bench::keyToSound(int presses) {
    burstOnce();
    Figures figures;
    for (int k = 0; k < presses; ++k) {
        run(uniform(150, 400));
        static constexpr Qt::Key kKeys[] = {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_B,
                                            Qt::Key_N, Qt::Key_M, Qt::Key_A, Qt::Key_S, Qt::Key_D,
                                            Qt::Key_F, Qt::Key_G, Qt::Key_H, Qt::Key_J};
        const Qt::Key key = kKeys[uniform(0, 13)];
        QKeyEvent note(QEvent::KeyPress, key, Qt::NoModifier,
                       QString(QChar(static_cast<char16_t>(key))).toLower());
        const Clock::time_point event = Clock::now();
        QApplication::sendEvent(&form_, &note);
        bool loud = false;
        const auto ms = heardAfter(event, loud);
        figures.add(ms, loud);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier,
                          QString(QChar(static_cast<char16_t>(key))).toLower());
        QApplication::sendEvent(&form_, &release);
    }
    form_.stop();
    return figures;
}

Bench::Edits Bench::editToSound(int edits) {
    Edits figures;
    box("RepeatBox")->setChecked(true);
    box("FromEditBox")->setChecked(true);
    for (int k = 0; k < edits; ++k) {
        const bool harmonic = k % 2 == 0;
        if (harmonic) {
            // A full envelope and a silent row: the row from 0 to 100 %.
            if (k == 0 || edit("Edit11")->text() != "0") {
                picture(0, 440, 0);
                type("Edit11", "0");
            }
        } else {
            // A clear picture and a row at 50 %: a stroke makes a column full.
            type("Edit11", "50");
            button("ClearButton")->click();
        }
        if (!form_.playing())
            form_.play(0);
        run(uniform(100, 300));
        const Clock::time_point event = Clock::now();
        if (harmonic) {
            type("Edit11", "100");
        } else {
            const int x = uniform(5, 430);
            mouse_.press(Qt::LeftButton, x, 0);
            mouse_.move(x + 1, 0);
            mouse_.release(Qt::LeftButton, x + 1, 0);
        }
        bool loud = false;
        const auto ms = heardAfter(event, loud);
        (harmonic ? figures.harmonic : figures.envelope).add(ms, loud);
        figures.all.add(ms, loud);
        if (harmonic)
            type("Edit11", "0");
    }
    form_.stop();
    return figures;
}

Bench::Soak Bench::soak(int seconds) {
    Soak result;
    // A 1000 Hz tone over an envelope at half height that the strokes never go below.
    type("Edit1", "1000");
    type("Edit11", "40");
    picture(0, 440, 50);
    playLoop(false);

    // The longest sound, rendered again and again beside the window.
    QTemporaryDir renders;
    BesideWork beside(renders.path().toStdString(), busyThreads);

    const std::int64_t underrunsBefore = output_.underruns();
    const Clock::time_point start = Clock::now();
    QTimer pen;
    pen.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pen, &QTimer::timeout, [&] {
        const int x = uniform(5, 430);
        const int y = uniform(0, 40);
        const Qt::MouseButton button = uniform(0, 3) == 0 ? Qt::RightButton : Qt::LeftButton;
        stroke(button, x, y, x + uniform(1, 10), std::clamp(y + uniform(-5, 5), 0, 40));
        ++result.strokes;
    });
    pen.start(10);
    run(seconds * 1000);
    pen.stop();
    const Clock::time_point end = Clock::now();
    result.underruns = output_.underruns() - underrunsBefore;
    result.seconds = msBetween(start, end) / 1000;
    result.renders = beside.stop();
    form_.stop();

    // Gaps: three or more samples of exact silence in a row, where the tone never has two.
    const std::int64_t last = recorder_.firstAfter(end);
    std::int64_t run = 0;
    for (std::int64_t i = recorder_.firstAfter(start); i < last; ++i) {
        if (recorder_.sample(i) == 0) {
            ++run;
            continue;
        }
        if (run >= 3) {
            ++result.gaps;
            result.gapMs += 1000.0 * static_cast<double>(run) / kRecordRate;
        }
        run = 0;
    }
    return result;
}

Bench::Clicks Bench::clicks(const char* what, int seconds) {
    Clicks result;
    const std::string kind = what;
    tone441();
    playLoop(kind == "seeks");
    QTemporaryDir renders;
    BesideWork beside(renders.path().toStdString(), busyThreads);
    const std::int64_t underrunsBefore = output_.underruns();
    const Clock::time_point start = Clock::now();
    // The two note keys: the sound as set (Z) and four semitones up (C).
    static constexpr Qt::Key kNotes[] = {Qt::Key_Z, Qt::Key_C};
    const auto key = [this](QEvent::Type type, Qt::Key k) {
        QKeyEvent event(type, k, Qt::NoModifier, QString(QChar(char16_t(k))).toLower());
        QApplication::sendEvent(&form_, &event);
    };
    QTimer change;
    change.setTimerType(Qt::PreciseTimer);
    QObject::connect(&change, &QTimer::timeout, [&] {
        const int k = result.changes++;
        if (kind == "edits") {
            type("Edit21", k % 2 == 0 ? "180" : "0");
        } else if (kind == "none") {
            return;
        } else if (kind == "notes") {
            if (k > 0)
                key(QEvent::KeyRelease, kNotes[(k - 1) % 2]);
            key(QEvent::KeyPress, kNotes[k % 2]);
        } else {
            // A dot taken out of the top row and put back: the envelope changes a little, and
            // each stroke moves the playhead to its column.
            const int x = uniform(5, 430);
            stroke(k % 2 == 0 ? Qt::RightButton : Qt::LeftButton, x, 0, x + 1, 0);
        }
    });
    change.start(10);
    run(seconds * 1000);
    change.stop();
    const Clock::time_point end = Clock::now();
    if (kind == "notes")
        key(QEvent::KeyRelease, kNotes[(result.changes - 1) % 2]);
    result.underruns = output_.underruns() - underrunsBefore;
    result.renders = beside.stop();
    form_.stop();
    // A fade between two frames of the tone (or of its note four semitones up) moves a sample
    // by at most the higher one's own largest step plus their swing over the fade.
    const double amplitude = 32767 * 0.5;
    const double step = 2 * M_PI * 441 / 44100 * (kind == "notes" ? std::exp2(4 / 12.0) : 1);
    const int fadeFrames = 44100 * ondulo::InstrumentEngine::kFadeMs / 1000;
    result.bound = static_cast<int>(std::ceil(amplitude * step + 2 * amplitude / fadeFrames)) + 2;
    const std::int64_t last = recorder_.firstAfter(end);
    for (std::int64_t i = recorder_.firstAfter(start) + 1; i < last; ++i) {
        const int jump = std::abs(recorder_.sample(i) - recorder_.sample(i - 1));
        result.largest = std::max(result.largest, jump);
        result.steps += jump > result.bound ? 1 : 0;
    }
    return result;
}

#ifdef ONDULO_BENCH_JACK
Figures Bench::midiToSound(int notes, JackMidiSender& jack) {
    burstOnce();
    Figures figures;
    for (int k = 0; k < notes; ++k) {
        run(uniform(150, 400));
        const int note = 60 + uniform(0, 12);
        const auto event = jack.send(note, 100);
        if (!event) {
            figures.add(std::nullopt, false);
            continue;
        }
        bool loud = false;
        figures.add(heardAfter(*event, loud), loud);
        jack.send(note, 0);
    }
    form_.stop();
    return figures;
}
#endif

Figures Bench::playerToSilence(int times) {
    // A 441 Hz tone at half of full scale for 5 s, as Start writes it, played by the player.
    tone441();
    type("Duration_text", "5");
    button("Start")->click();
    Figures figures;
    for (int k = 0; k < 2 * times; ++k) {
        const bool pause = k % 2 == 0;
        button("PlayBitBtn")->click();
        run(uniform(300, 1500));
        const Clock::time_point event = Clock::now();
        if (pause)
            button("PauseBitBtn")->click();
        else
            button("StopBitBtn")->click();
        run(300);
        // The last sound before 250 ms of silence.
        const std::int64_t from = recorder_.firstAfter(event - 5ms);
        const std::int64_t to = recorder_.firstAfter(event + 300ms);
        std::optional<double> ms;
        for (std::int64_t i = from; i < to; ++i)
            if (recorder_.sample(i) != 0)
                ms = msBetween(event, recorder_.timeOf(i));
        figures.add(ms ? std::optional<double>(std::max(*ms, 0.0)) : std::nullopt, false);
        button("StopBitBtn")->click();
        run(100);
    }
    return figures;
}

double Bench::windowCostPercent(int seconds) {
    form_.play(0);
    run(500);
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    run(seconds * 1000);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    form_.stop();
    const double cpu = static_cast<double>(after.tv_sec - before.tv_sec) +
                       static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e9;
    return 100 * cpu / seconds;
}

// The player filling 5 ms blocks of ten rows, 48 kHz stereo, for `seconds` of sound: the
// thread's processor time over the sound's time.
// Ten rows at `level` % over a falling envelope, 10 s of 48 kHz stereo.
std::unique_ptr<const ondulo::PreviewSound> tenRows(int level) {
    ondulo::SampleSettings s;
    s.SampleRate = 48000;
    s.Channels = 2;
    s.BitsPerSample = 16;
    s.Duration = 10;
    s.HarmonicCount = 10;
    for (int k = 0; k < 10; ++k)
        s.Harmonics[static_cast<std::size_t>(k)] = {110 * (k + 1), level, 30 * k, 1};
    ondulo::EnvelopeNodes nodes;
    for (int k = 0; k < ondulo::kPictureColumns; ++k)
        nodes.set(k, static_cast<std::int16_t>(32767 - k * 40));
    return ondulo::make_preview_sound(s, nodes);
}

double generatorCostPercent(int seconds) {
    ondulo::InstrumentEngine player;
    auto sound = tenRows(9);
    player.publish(sound);
    player.post(ondulo::InstrumentEvent::noteOn(0, 0));
    player.begin({48000, 2, 16}, false);
    std::vector<std::uint8_t> block(240 * 4);
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    for (int k = 0; k < seconds * 200; ++k)
        player.render(block.data(), 240);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    const double cpu = static_cast<double>(after.tv_sec - before.tv_sec) +
                       static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e9;
    return 100 * cpu / seconds;
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct AudioCost {
    double percent = 0; ///< of one core over the sound's time
    double worstMs = 0; ///< the longest callback
    long long rewinds = 0;
};

// The audio side as the sound server drives it, without a server: 16 voices of ten rows at
// 48 kHz stereo, a buffer of 100 ms kept full in requests of 5 ms, MIDI bends from one source
// at `bends` a second (each due 8 ms after it is sent, and waking the audio side), a rewind at
// most once a request and within the budget as the device does it; with `notes`, releases of a key
// not held in place of the bends, each asking for a rewind. The thread's processor time over the
// sound's, and its longest callback once the buffer is full.
AudioCost audioCostUnderBends(int seconds, int bends, bool notes = false) {
    constexpr int kRate = 48000;
    ondulo::InstrumentEngine engine;
    engine.begin({kRate, 2, 16}, true);
    auto sound = tenRows(1); // 16 voices add up within full scale
    engine.publish(sound);
    for (int key = 0; key < 16; ++key)
        engine.postFromOutside(0, ondulo::InstrumentEvent::noteOn(key, key % 12));
    const std::int64_t request = kRate * ondulo::PulseDevice::kRequestMs / 1000;
    const std::int64_t ahead = kRate * ondulo::PulseDevice::kTargetMs / 1000;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(ahead) * 4);
    std::int64_t played = 0, written = 0;
    ondulo::RewindPacing pacing(kRate, std::int64_t{ondulo::PulseDevice::kRequestMs} * 1000);
    AudioCost cost;
    const auto serve = [&](std::int64_t frames) {
        const double before = threadSeconds();
        const std::int64_t nowUs = 1'000'000 + played * 1'000'000 / kRate;
        if (engine.wantsRewind() && pacing.allows(nowUs)) {
            ++cost.rewinds;
            const std::int64_t unheard = written - played;
            const std::int64_t back = engine.rewind(
                std::max<std::int64_t>(unheard - kRate * 6 / 1000, 0), {nowUs, unheard});
            pacing.rewound(nowUs, back);
            written -= back;
            engine.render(block.data(), static_cast<std::size_t>(back));
            written += back;
        }
        engine.render(block.data(), static_cast<std::size_t>(frames));
        written += frames;
        cost.worstMs = std::max(cost.worstMs, (threadSeconds() - before) * 1000);
    };
    serve(ahead);
    cost.worstMs = 0;
    cost.rewinds = 0;
    const double start = threadSeconds();
    double bendDue = 0;
    const std::int64_t total = std::int64_t{seconds} * kRate;
    for (int k = 0; played < total; ++k) {
        played += request;
        // The bends that came during this request, each waking the audio side.
        for (; bends > 0 && bendDue <= static_cast<double>(played);
             bendDue += double(kRate) / bends) {
            const auto us = 1'000'000 + static_cast<std::int64_t>(bendDue) * 1'000'000 / kRate;
            const auto bend = static_cast<float>(std::sin(bendDue / kRate * 6)) * 2;
            engine.postFromOutside(0, (notes ? ondulo::InstrumentEvent::noteOff(99)
                                             : ondulo::InstrumentEvent::bent(bend))
                                          .at(us + 8000));
            serve(0);
        }
        serve(request);
    }
    cost.percent = 100 * (threadSeconds() - start) / seconds;
    return cost;
}

std::string text(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

int argument(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    const int presses = argument(argc, argv, "--presses", 200);
    const int edits = argument(argc, argv, "--edits", 200);
    const int soakSeconds = argument(argc, argv, "--soak-seconds", 600);
    const int clickSeconds = argument(argc, argv, "--click-seconds", 60);
    const int busy = argument(argc, argv, "--busy-threads", 0);
    const auto seed = static_cast<unsigned>(argument(argc, argv, "--seed", 1));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    const double cost = generatorCostPercent(60);
    const int bendSeconds = argument(argc, argv, "--bend-seconds", 20);
    std::vector<std::pair<int, AudioCost>> bendCosts;
    for (const int rate : {0, 200, 300})
        bendCosts.emplace_back(rate, audioCostUnderBends(bendSeconds, rate));
    const AudioCost noteCost = audioCostUnderBends(bendSeconds, 300, true);
    const auto printEngine = [&] {
        std::printf("Engine: one voice of ten rows at 48 kHz stereo, 5 ms blocks: %.2f %% of one "
                    "core.\n",
                    cost);
        std::printf("\n| audio side, 16 voices of ten rows, 48 kHz stereo, %d s | %% of a core | "
                    "longest callback ms | rewinds | goal |\n|---|---|---|---|---|\n",
                    bendSeconds);
        for (const auto& [rate, c] : bendCosts)
            std::printf("| %d bend messages a second | %.1f | %.2f | %lld | %s |\n", rate,
                        c.percent, c.worstMs, c.rewinds, rate == 300 ? "<= 25 %" : "");
        std::printf("| 300 note messages a second (each asks for a rewind) | %.1f | "
                    "%.2f | %lld | |\n",
                    noteCost.percent, noteCost.worstMs, noteCost.rewinds);
    };
    // The engine's figures alone, without a server or a window.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--engine-only") == 0) {
            printEngine();
            return 0;
        }

    QApplication app(argc, argv);
    PrivateSoundServer server;
    std::string error;
    if (!server.ready(error)) {
        std::fprintf(stderr, "preview_latency_bench: %s\n", error.c_str());
        return 1;
    }
    MonitorRecorder recorder(std::string(PrivateSoundServer::kSink) + ".monitor", kRecordRate,
                             soakSeconds + 3 * clickSeconds + presses + edits + 150);
    if (!recorder.start(error)) {
        std::fprintf(stderr, "preview_latency_bench: recording: %s\n", error.c_str());
        return 1;
    }
#ifdef ONDULO_BENCH_JACK
    // Before the window: its MIDI input looks for a JACK server as it starts.
    const int midiNotes = argument(argc, argv, "--midi-notes", presses);
    JackMidiSender jack;
    std::string jackError;
    const bool midi = midiNotes > 0 && jack.start(jackError);
    if (midiNotes > 0 && !midi)
        std::fprintf(stderr, "preview_latency_bench: MIDI not measured: %s\n", jackError.c_str());
#endif
    // The window in a folder of its own, which its start-up fills.
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    BenchDialogs dialogs;
    auto output = std::make_unique<ondulo::PulseDevice>();
    ondulo::PulseDevice& pulse = *output;
    TF1 window(dialogs, {}, nullptr, std::move(output));
    window.show();
    window.PreviewForm()->show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        std::fprintf(stderr, "preview_latency_bench: the window does not become active\n");
        return 1;
    }

    // The marker stays over columns 0..2, out of the strokes' way: a stroke that begins on the
    // marker begins on it, not on the picture, as for a user.
    window.DirectPlayTimer().stop();
    Bench bench(window, pulse, recorder, seed);
    std::fprintf(stderr, "key -> sound: %d presses\n", presses);
    const Figures keys = bench.keyToSound(presses);
#ifdef ONDULO_BENCH_JACK
    Figures midiFigures;
    if (midi) {
        // The input connects itself to new sources about every second.
        for (int k = 0; k < 50 && !jack.connected(); ++k)
            run(100);
        std::fprintf(stderr, "MIDI note -> sound: %d notes\n", midiNotes);
        if (jack.connected())
            midiFigures = bench.midiToSound(midiNotes, jack);
        else
            std::fprintf(stderr, "preview_latency_bench: Ondulo's MIDI input did not connect\n");
    }
#endif
    std::fprintf(stderr, "edit -> sound: %d edits\n", edits);
    const Bench::Edits edited = bench.editToSound(edits);
    window.PreviewForm()->play(0);
    run(500);
    const double streamLatency = pulse.latencyMs();
    const auto [sinkLatency, sinkConfigured] = server.sinkLatencyMs();
    window.PreviewForm()->stop();
    std::fprintf(stderr, "player: %d pauses and stops\n", presses / 4);
    const Figures player = bench.playerToSilence(presses / 4);
    std::fprintf(stderr, "window cost: 10 s\n");
    const double windowCost = bench.windowCostPercent(10);
    bench.busyThreads = busy;
    std::vector<std::pair<const char*, Bench::Clicks>> clicks;
    // "none" keeps the tone unchanged: steps it shows come from the recording, not the changes.
    const std::string kinds = text(argc, argv, "--click-kinds", "edits,notes,seeks");
    for (const char* what : {"edits", "notes", "seeks", "none"}) {
        if (("," + kinds + ",").find("," + std::string(what) + ",") == std::string::npos)
            continue;
        std::fprintf(stderr, "clicks, %s: %d s\n", what, clickSeconds);
        clicks.emplace_back(what, bench.clicks(what, clickSeconds));
    }
    std::fprintf(stderr, "soak: %d s\n", soakSeconds);
    const Bench::Soak soak = bench.soak(soakSeconds);
    recorder.stop();

    std::printf("| measure | p50 ms | p95 ms | p99 ms | max ms | events | left out (loud before, "
                "unheard) | goal |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    keys.row("key -> sound", "p95 <= 10 ms");
#ifdef ONDULO_BENCH_JACK
    if (!midiFigures.ms.empty())
        midiFigures.row("MIDI note (JACK) -> sound", "p95 <= 10 ms, p95 - p5 <= 2 ms");
#endif
    edited.all.row("edit -> sound", "p95 <= 15 ms");
    edited.harmonic.row("... a harmonic 0 -> 100 %", "");
    edited.envelope.row("... a column silent -> full", "");
    player.row("«Пауза», «Стоп» -> silence", "p95 <= 30 ms");
#ifdef ONDULO_BENCH_JACK
    if (!midiFigures.ms.empty())
        std::printf("\nMIDI note -> sound: p5 %.1f ms, p95 %.1f ms: jitter (p95 - p5) %.1f ms "
                    "(goal <= 2 ms); JACK dummy backend, 128 frames at 48 kHz.\n",
                    midiFigures.percentile(0.05), midiFigures.percentile(0.95),
                    midiFigures.percentile(0.95) - midiFigures.percentile(0.05));
#endif
    std::printf(
        "\n| every 10 ms, %d s, renders beside%s | changes | steps beyond the fade's bound | "
        "largest step | bound | underruns | goal |\n|---|---|---|---|---|---|---|\n",
        clickSeconds, busy > 0 ? ", cores kept busy" : "");
    for (const auto& [what, c] : clicks)
        std::printf("| %s | %d | %d | %d | %d | %lld | 0 steps |\n", what, c.changes, c.steps,
                    c.largest, c.bound, static_cast<long long>(c.underruns));
    const std::string busyText =
        busy > 0 ? " (with " + std::to_string(busy) + " threads kept busy)" : "";
    std::printf("\nSoak%s: %.0f s, %d pen strokes (%.0f a second), %d renders of the longest sound "
                "beside it: %lld underflows reported by the stream, %d gaps in the recording "
                "(%.1f ms in all); goal 0.\n",
                busyText.c_str(), soak.seconds, soak.strokes, soak.strokes / soak.seconds,
                soak.renders, static_cast<long long>(soak.underruns), soak.gaps, soak.gapMs);
    std::printf("Stream output latency %.1f ms (target %d ms, requests %d ms); null sink latency "
                "%.1f ms (configured %.1f ms); record stream latency %.1f ms, reads of 1 ms.\n",
                streamLatency, ondulo::PulseDevice::kTargetMs, ondulo::PulseDevice::kRequestMs,
                sinkLatency, sinkConfigured, recorder.latencyMs());
    const char* priority = pulse.priority() == ondulo::AudioThreadPriority::RealTime ? "real-time"
                           : pulse.priority() == ondulo::AudioThreadPriority::Raised
                               ? "raised (nice)"
                               : "ordinary";
    std::printf("The output's audio thread ran at %s priority.\n", priority);
    std::printf("The window's thread while the preview plays, the scope shown: %.1f %% of a core "
                "(goal <= 5 %%).\n",
                windowCost);
    printEngine();
    return 0;
}

#include "fake_audio_device.h"
#include "fake_audio_output.h"
#include "find_widget.h"
#include "jack_server.h"
#include "main_form/main_form.h"
#include "preview/place_beside.h"
#include "preview/preview_form.h"
#include "recording_dialogs.h"
#include "texts/language.h"
#include "window_mouse.h"
#include "work_folder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>
#include <algorithm>

namespace {

// The sample bytes of the sound Start writes now.
QByteArray startsSound(TF1& window, const WorkFolder& folder) {
    window.StartClick();
    return readFile(folder.path("default.wav")).mid(58);
}

QByteArray bytesOf(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

} // namespace

class TestPreviewForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void buttonsOffUntilShown();
    void playsWhatStartWritesAndFollowsEdits();
    void noteKeysTranspose_data();
    void noteKeysTranspose();
    void nodeFollowsThePlayhead();
    void noServerSaysSoInOneLine();
    void refusedSettingsKeepTheLastSound();
    void aStalledServerIsWaitedFor();
    void keysInEitherWindow_data();
    void keysInEitherWindow();
    void noteKeysFromTheMainWindow();
    void closingTheWindowStopsTheSound();
    void aHeldKeyRepeatsNoNote();
    void f5AfterNoteKeysPlays();
    void anActionWakesTheAudioSideOnce();
    void semitonesInRussian_data();
    void semitonesInRussian();
    void rowsAboveHalfTheRateAreNamed();
    void longLinesShowWhole();
    void aNewFormatFadesOutAndIn();
    void documentSaysEachEditOnce_data();
    void documentSaysEachEditOnce();
    void midiNotesPlayWithoutTheWindow();
    void placedBesideTheMainWindow_data();
    void placedBesideTheMainWindow();

private:
    void f5() { QTest::keyClick(window_.get(), Qt::Key_F5); }

    std::unique_ptr<WorkFolder> folder_;
    RecordingDialogs dialogs_;
    FakeAudioDevice* output_ = nullptr;
    std::unique_ptr<TF1> window_;
};

void TestPreviewForm::init() {
    folder_ = std::make_unique<WorkFolder>();
    dialogs_ = RecordingDialogs{};
    output_ = new FakeAudioDevice;
    window_ = std::make_unique<TF1>(dialogs_, std::make_unique<FakeAudioOutput>(), nullptr,
                                    std::unique_ptr<ondulo::AudioDevice>(output_));
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestPreviewForm::cleanup() {
    window_.reset();
    folder_.reset();
}

// A MIDI keyboard (a JACK sequencer here) plays the preview's voices with the window hidden
// and nothing pressed: its first note opens a stream, which sounds; «MIDI: выключен» lets go.
void TestPreviewForm::midiNotesPlayWithoutTheWindow() {
    if (!JackServer::installed())
        QSKIP("no JACK server here");
    JackServer jack("ondulo-preview-test");
    QVERIFY(jack.ready());
    jack.playSequencer();
    auto* device = new FakeAudioDevice;
    TF1 window(dialogs_, std::make_unique<FakeAudioOutput>(), nullptr,
               std::unique_ptr<ondulo::AudioDevice>(device));
    auto* sources = findWidget<QComboBox>(*window.PreviewForm(), "MidiSources");
    // The MIDI system is opened once the window has painted, or a moment after it was made.
    QTRY_VERIFY(sources->count() > 0);
    QVERIFY(sources->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(device->running(), 3000);
    QVERIFY(!window.PreviewForm()->isVisible());
    QCOMPARE(sources->currentText(), QStringLiteral("MIDI: все входы"));
    QVERIFY(sources->findText("seq:out") >= 0);
    // The sequencer's middle C at the sound's own note: the start of the sound's rising
    // envelope, 440 Hz at 20 %.
    int loudest = 0;
    for (int k = 0; k < 40 && loudest < 300; ++k) {
        const std::vector<std::uint8_t> frames = device->pull(2205);
        for (std::size_t i = 0; i + 1 < frames.size(); i += 2)
            loudest = std::max(loudest, std::abs(static_cast<int>(static_cast<std::int16_t>(
                                            frames[i] | frames[i + 1] << 8))));
        QTest::qWait(25);
    }
    QVERIFY2(loudest >= 300, qPrintable(QString::number(loudest)));
    // Switched off and stopped, the sequencer's notes open no stream any more.
    sources->setCurrentIndex(sources->findText(QStringLiteral("MIDI: выключен")));
    emit sources->activated(sources->currentIndex());
    window.PreviewForm()->stop();
    QTRY_VERIFY(!device->running());
    QTest::qWait(1200);
    QVERIFY(!device->running());
}

void TestPreviewForm::buttonsOffUntilShown() {
    QStringList names{"DirectPlay", "DirectStop"};
    for (int k = 1; k <= 14; ++k)
        names << QString("Button%1").arg(k);
    for (const QString& name : names)
        QVERIFY2(!findWidget<QPushButton>(*window_->PreviewForm(), name.toLatin1())->isEnabled(),
                 qPrintable(name));
    QVERIFY(!window_->PreviewForm()->isVisible());
    QCOMPARE(window_->PreviewNode(), 0);
    f5();
    QVERIFY(window_->PreviewForm()->isVisible());
    QVERIFY(window_->PreviewForm()->playing());
    for (const QString& name : names)
        QVERIFY2(findWidget<QPushButton>(*window_->PreviewForm(), name.toLatin1())->isEnabled(),
                 qPrintable(name));
    f5();
    QVERIFY(!window_->PreviewForm()->playing());
}

void TestPreviewForm::playsWhatStartWritesAndFollowsEdits() {
    const QByteArray before = startsSound(*window_, *folder_);
    f5();
    QCOMPARE(output_->formats.size(), std::size_t(1));
    QCOMPARE(output_->formats.back(), (ondulo::AudioFormat{44100, 1, 16}));
    // With nothing edited, after the note's fade-in, a pass of the loop is Start's sound,
    // sample for sample.
    const int fade = 44100 * ondulo::InstrumentEngine::kFadeMs / 1000;
    QCOMPARE(bytesOf(output_->pull(44100)).mid(2 * fade), before.mid(2 * fade));
    QCOMPARE(bytesOf(output_->pull(10000)), before.left(20000));
    // An edit is heard from the next block on, at the playhead's time, after a short fade.
    findWidget<QLineEdit>(*window_, "Edit1")->setText("880");
    QTest::qWait(50);
    const QByteArray after = startsSound(*window_, *folder_);
    QVERIFY(after != before);
    const QByteArray heard = bytesOf(output_->pull(5000));
    QCOMPARE(heard.mid(2 * fade), after.mid(2 * (10000 + fade), 2 * (5000 - fade)));
    QCOMPARE(output_->formats.size(), std::size_t(1)); // the same stream
    QVERIFY(output_->wakes > 0);                       // the audio side is told at once
    QVERIFY(dialogs_.messages.isEmpty());
}

void TestPreviewForm::noteKeysTranspose_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("button 8") << "Button8";
    QTest::newRow("key A") << "A";
    QTest::newRow("key Ф (A in a Russian layout)") << "Ф";
}

// The eighth note key is the sound an octave up: every row at twice its frequency.
void TestPreviewForm::noteKeysTranspose() {
    QFETCH(QString, how);
    window_->PreviewForm()->show();
    // As the system sends it: the key's code (a Cyrillic capital's code point) and text.
    const int code = how == "A" ? Qt::Key_A : 0x424;
    auto* button = how.startsWith("Button")
                       ? findWidget<QPushButton>(*window_->PreviewForm(), how.toLatin1())
                       : nullptr;
    if (button != nullptr) {
        QTest::mousePress(button, Qt::LeftButton);
    } else {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, how.toLower());
        QApplication::sendEvent(window_->PreviewForm(), &press);
    }
    QVERIFY(window_->PreviewForm()->playing());
    const int fade = 44100 * ondulo::InstrumentEngine::kFadeMs / 1000;
    const QByteArray heard = bytesOf(output_->pull(30000));
    // Let go, the note fades out where it is (loud, mid-sound): silence after the fade.
    if (button != nullptr) {
        QTest::mouseRelease(button, Qt::LeftButton);
    } else {
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, how.toLower());
        QApplication::sendEvent(window_->PreviewForm(), &release);
    }
    const QByteArray after = bytesOf(output_->pull(2 * fade));
    QCOMPARE(findWidget<QLabel>(*window_->PreviewForm(), "Label5")->text(),
             QString("Тихо: ноты отпущены (F5 — стоп)"));
    QCOMPARE(after.mid(2 * fade), QByteArray(2 * fade, '\0'));
    QVERIFY(after.left(2 * fade) != QByteArray(2 * fade, '\0'));
    findWidget<QLineEdit>(*window_, "Edit1")->setText("880");
    QCOMPARE(heard.mid(2 * fade),
             startsSound(*window_, *folder_).mid(2 * fade, 2 * (30000 - fade)));
}

void TestPreviewForm::nodeFollowsThePlayhead() {
    f5();
    output_->pull(22050);
    window_->DirectPlayTimerTimer();
    QCOMPARE(window_->PreviewNode(), 22050 * 441 / 44100);
    f5();
    window_->DirectPlayTimerTimer();
    QCOMPARE(window_->PreviewNode(), 0);
}

void TestPreviewForm::noServerSaysSoInOneLine() {
    output_->available = false;
    f5();
    QVERIFY(!window_->PreviewForm()->playing());
    const QString line = findWidget<QLabel>(*window_->PreviewForm(), "Label5")->text();
    QVERIFY2(line.startsWith("Звук не выводится: Connection refused") && !line.contains('\n'),
             qPrintable(line));
    QVERIFY(dialogs_.messages.isEmpty() && dialogs_.errors.isEmpty());
    // The rest of the program works on, and F5 tries again.
    QVERIFY(!startsSound(*window_, *folder_).isEmpty());
    output_->available = true;
    f5();
    QVERIFY(window_->PreviewForm()->playing());
}

void TestPreviewForm::refusedSettingsKeepTheLastSound() {
    const QByteArray sound = startsSound(*window_, *folder_);
    f5();
    output_->pull(1000);
    window_->document().setBitsPerSample(12); // as a settings file may bring
    QTest::qWait(50);
    QVERIFY(window_->PreviewForm()->playing());
    QCOMPARE(findWidget<QLabel>(*window_->PreviewForm(), "Label5")->text(),
             QString("Разрядность 12 бит не поддерживается: звук может быть 8- или 16-битным."));
    QCOMPARE(bytesOf(output_->pull(1000)), sound.mid(2000, 2000));
    QVERIFY(dialogs_.messages.isEmpty());
}

// A server that has not answered yet is said in the line and asked again as the window
// follows, without a key: the sound starts when it answers.
void TestPreviewForm::aStalledServerIsWaitedFor() {
    output_->stalled = true;
    f5();
    auto* line = findWidget<QLabel>(*window_->PreviewForm(), "Label5");
    QCOMPARE(line->text(), QString("Ждём звуковой сервер… (F5 — стоп)"));
    QVERIFY(window_->PreviewForm()->playing());
    QVERIFY(output_->formats.empty());
    output_->stalled = false;
    QTRY_COMPARE(output_->formats.size(), std::size_t(1));
    QCOMPARE(line->text(), QString("Звучит (F5 — стоп)"));
    // And F5 while it waits gives up waiting.
    f5();
    output_->stalled = true;
    f5();
    f5();
    QVERIFY(!window_->PreviewForm()->playing());
    QCOMPARE(line->text(), QString("Остановлено (F5 — играть)"));
}

void TestPreviewForm::keysInEitherWindow_data() {
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("playsAfter");
    QTest::addColumn<bool>("mainShown");
    QTest::addColumn<bool>("previewShown");
    QTest::newRow("F5 there stops")
        << true << "preview" << int(Qt::Key_F5) << false << true << true;
    QTest::newRow("F5 there plays")
        << false << "preview" << int(Qt::Key_F5) << true << true << true;
    QTest::newRow("F5 here stops") << true << "main" << int(Qt::Key_F5) << false << true << true;
    QTest::newRow("Esc there stops")
        << true << "preview" << int(Qt::Key_Escape) << false << true << true;
    // Esc over a sounding loop means "stop that", not "quit and lose the drawing".
    QTest::newRow("Esc here stops first")
        << true << "main" << int(Qt::Key_Escape) << false << true << true;
    QTest::newRow("Esc there, silent, closes it")
        << false << "preview" << int(Qt::Key_Escape) << false << true << false;
    QTest::newRow("Esc here, silent, exits")
        << false << "main" << int(Qt::Key_Escape) << false << false << true;
}

// F5 and Esc act in whichever window is active, through the keys a user presses: both windows
// claimed them once, and neither acted.
void TestPreviewForm::keysInEitherWindow() {
    QFETCH(bool, playing);
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(bool, playsAfter);
    QFETCH(bool, mainShown);
    QFETCH(bool, previewShown);
    TPreviewForm* preview = window_->PreviewForm();
    f5();
    if (!playing)
        preview->stop();
    QWidget* target = window_.get();
    if (where == "preview") {
        preview->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(preview));
        target = preview->focusWidget() != nullptr ? preview->focusWidget() : preview;
    }
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(preview->playing(), playsAfter);
    QCOMPARE(window_->isVisible(), mainShown);
    QCOMPARE(preview->isVisible(), previewShown);
}

// After F5 the note keys play from the main window too, without a click into the preview's;
// typed into an edit they stay letters.
void TestPreviewForm::noteKeysFromTheMainWindow() {
    f5();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyPress(window_.get(), Qt::Key_A); // an octave up, held
    const QByteArray heard = bytesOf(output_->pull(44100));
    QVERIFY(findWidget<QLabel>(*window_->PreviewForm(), "Label5")->text().contains("12"));
    QTest::keyRelease(window_.get(), Qt::Key_A);
    auto* edit = findWidget<QLineEdit>(*window_, "Edit1");
    edit->setFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Z, Qt::NoModifier); // a letter here, not the first note
    QCOMPARE(edit->text(), QString("440z"));
    edit->setText("880");
    // Up to the cross-fade that joins the octave's loop.
    const int fade = 44100 * ondulo::InstrumentEngine::kFadeMs / 1000;
    const QByteArray file = startsSound(*window_, *folder_);
    QCOMPARE(heard.mid(2 * fade, file.size() - 4 * fade),
             file.mid(2 * fade, file.size() - 4 * fade));
}

// A key held down repeats as the keyboard sends it (X: a release and a press of the same
// moment; or presses alone): the note goes on, never started again.
void TestPreviewForm::aHeldKeyRepeatsNoNote() {
    f5();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyPress(window_.get(), Qt::Key_Z); // the sound's own note, held
    QByteArray heard = bytesOf(output_->pull(22050));
    for (const quint64 moment : {5000u, 5040u, 5080u}) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, "z");
        release.setTimestamp(moment);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
        press.setTimestamp(moment);
        QApplication::sendEvent(window_.get(), &release);
        QApplication::sendEvent(window_.get(), &press);
    }
    QKeyEvent pressAgain(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
    pressAgain.setTimestamp(5100);
    QApplication::sendEvent(window_.get(), &pressAgain);
    QTest::qWait(40);
    heard += bytesOf(output_->pull(22050));
    const int fade = 44100 * ondulo::InstrumentEngine::kFadeMs / 1000;
    QCOMPARE(heard.mid(2 * fade), startsSound(*window_, *folder_).mid(2 * fade));
    // Let go for good, the note ends.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::NoModifier, "z");
    release.setTimestamp(6000);
    QApplication::sendEvent(window_.get(), &release);
    QTRY_VERIFY(findWidget<QLabel>(*window_->PreviewForm(), "Label5")->text().startsWith("Тихо"));
}

// Note keys played and let go leave the stream open and silent: F5 starts the loop at once.
void TestPreviewForm::f5AfterNoteKeysPlays() {
    f5();
    TPreviewForm* preview = window_->PreviewForm();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_Z);
    auto* line = findWidget<QLabel>(*preview, "Label5");
    QTRY_VERIFY(line->text().startsWith("Тихо"));
    output_->pull(4410); // the release's fade is heard
    f5();
    QVERIFY(preview->playing());
    QCOMPARE(line->text(), QString("Звучит (F5 — стоп)"));
    f5();
    QVERIFY(!preview->playing());
}

// A key press publishes the sound and posts its note, an edit a seek and a sound: each action
// wakes the audio side once, since each wake may cost a rewind and the device allows one a
// request.
void TestPreviewForm::anActionWakesTheAudioSideOnce() {
    f5();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    const int before = output_->wakes.load();
    QTest::keyPress(window_.get(), Qt::Key_X);
    QCOMPARE(output_->wakes.load(), before + 1);
    QTest::keyRelease(window_.get(), Qt::Key_X);
    QTRY_COMPARE(output_->wakes.load(), before + 2);
    window_->PreviewForm()->stop();
    QCOMPARE(output_->wakes.load(), before + 3);
}

void TestPreviewForm::closingTheWindowStopsTheSound() {
    f5();
    QVERIFY(window_->PreviewForm()->playing());
    window_->PreviewForm()->windowHandle()->close(); // as the title bar's close button does
    QVERIFY(!window_->PreviewForm()->isVisible());
    QVERIFY(!window_->PreviewForm()->playing());
    // Faded out, then the stream ends.
    const std::vector<std::uint8_t> tail = output_->pull(44100 / 100);
    QVERIFY(std::all_of(tail.end() - 100, tail.end(), [](std::uint8_t b) { return b == 0; }));
    QTRY_VERIFY_WITH_TIMEOUT(!output_->running(), 500);
}

void TestPreviewForm::semitonesInRussian_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("english");
    const QString one = "полутон", few = "полутона", many = "полутонов";
    for (const int n : {1, 21, 101})
        QTest::addRow("%d", n) << n << one << (n == 1 ? "semitone" : "semitones");
    for (const int n : {2, 3, 4, 22, 23, 24, 102})
        QTest::addRow("%d", n) << n << few << "semitones";
    for (const int n : {5, 11, 12, 13, 14, 19, 20, 111, 112})
        QTest::addRow("%d", n) << n << many << "semitones";
}

// The plural forms come from the catalogues: Russian's three, English's two.
void TestPreviewForm::semitonesInRussian() {
    QFETCH(int, n);
    QFETCH(QString, word);
    QFETCH(QString, english);
    QVERIFY(ondulo::install_language(ondulo::Language::English));
    QCOMPARE(TPreviewForm::tr("Звучит на %n полутонов выше", nullptr, n),
             QString("Playing %1 %2 higher").arg(n).arg(english));
    QVERIFY(ondulo::install_language(ondulo::Language::Russian));
    QCOMPARE(TPreviewForm::tr("Звучит на %n полутонов выше", nullptr, n),
             QString("Звучит на %1 %2 выше").arg(n).arg(word));
    // The keys give 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19, 21 and 23 semitones.
    const auto* key =
        std::find(TPreviewForm::kSemitones.begin(), TPreviewForm::kSemitones.end(), n);
    if (key == TPreviewForm::kSemitones.end())
        return;
    window_->PreviewForm()->play(int(key - TPreviewForm::kSemitones.begin()));
    QCOMPARE(findWidget<QLabel>(*window_->PreviewForm(), "Label5")->text(),
             QString("Звучит на %1 %2 выше (F5 — стоп)").arg(n).arg(word));
}

// A note that lifts a row to half the rate or above silences it: the line says which.
void TestPreviewForm::rowsAboveHalfTheRateAreNamed() {
    window_->document().setSampleRate(11025);
    window_->document().setHarmonicCount(2);
    window_->document().setRow(0, ondulo::SoundDocument::RowField::Frequency, 3000);
    window_->document().setRow(0, ondulo::SoundDocument::RowField::Amplitude, 40);
    window_->document().setRow(0, ondulo::SoundDocument::RowField::Phase, 0);
    window_->document().setRowEnabled(0, true);
    window_->document().setRow(1, ondulo::SoundDocument::RowField::Frequency, 500);
    window_->document().setRow(1, ondulo::SoundDocument::RowField::Amplitude, 40);
    window_->document().setRow(1, ondulo::SoundDocument::RowField::Phase, 0);
    window_->document().setRowEnabled(1, true);
    window_->PreviewForm()->play(13); // J: 23 semitones
    const QString line = findWidget<QLabel>(*window_->PreviewForm(), "Label5")->text();
    QVERIFY2(line.contains("не слышна гармоника 1: выше половины частоты дискретизации"),
             qPrintable(line));
    window_->PreviewForm()->play(0);
    QVERIFY(!findWidget<QLabel>(*window_->PreviewForm(), "Label5")->text().contains("не слыш"));
}

// A refusal too long for the window's width wraps inside it, and stands whole in the hint.
void TestPreviewForm::longLinesShowWhole() {
    const QByteArray sound = startsSound(*window_, *folder_);
    f5();
    window_->document().setDuration(-1);
    QTest::qWait(50);
    auto* line = findWidget<QLabel>(*window_->PreviewForm(), "Label5");
    QVERIFY(line->wordWrap());
    QCOMPARE(line->toolTip(), line->text());
    const QRect needed = line->fontMetrics().boundingRect(QRect(0, 0, line->width(), 1000),
                                                          Qt::TextWordWrap, line->text());
    QVERIFY2(needed.height() <= line->height(),
             qPrintable(QString("%1 > %2").arg(needed.height()).arg(line->height())));
    QVERIFY(line->width() <= window_->PreviewForm()->width());
}

// A change of rate needs a stream of its own: the old one fades out, then the new one opens and
// its sound fades in; neither is cut.
void TestPreviewForm::aNewFormatFadesOutAndIn() {
    f5();
    output_->pull(10000); // into the loud middle of the default picture's Λ
    findWidget<QRadioButton>(*window_, "RadioButton22050")->click();
    QTest::qWait(1);
    const int fade = 44100 * ondulo::InstrumentEngine::kFadeMs / 1000;
    const std::vector<std::uint8_t> old = output_->pull(2 * fade);
    const auto sample = [](const std::vector<std::uint8_t>& b, int f) {
        return int(std::int16_t(b[2 * f] | b[2 * f + 1] << 8));
    };
    QVERIFY(std::abs(sample(old, 0)) > 0);
    int largest = 0;
    for (int f = 1; f < fade; ++f)
        largest = std::max(largest, std::abs(sample(old, f) - sample(old, f - 1)));
    QVERIFY2(largest < 1000, qPrintable(QString::number(largest))); // a fade, not a cut
    for (int f = fade + 1; f < 2 * fade; ++f)
        QCOMPARE(sample(old, f), 0);
    QTRY_COMPARE(output_->formats.size(), std::size_t(2));
    QCOMPARE(output_->formats.back(), (ondulo::AudioFormat{22050, 1, 16}));
    QVERIFY(window_->PreviewForm()->playing());
    // The new stream goes on at the node where the old one was (100 of 441), faded in from
    // silence.
    const std::vector<std::uint8_t> fresh = output_->pull(22050 / 2);
    QVERIFY2(std::abs(sample(fresh, 0)) < 100, qPrintable(QString::number(sample(fresh, 0))));
    largest = 0;
    for (int f = 1; f < 22050 * ondulo::InstrumentEngine::kFadeMs / 1000; ++f)
        largest = std::max(largest, std::abs(sample(fresh, f) - sample(fresh, f - 1)));
    QVERIFY2(largest < 1000, qPrintable(QString::number(largest)));
    QCOMPARE(window_->PreviewForm()->node(), (100 * 50 + 22050 / 2) * 441 / 22050);
}

void TestPreviewForm::documentSaysEachEditOnce_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("announced");
    QTest::addColumn<bool>("stroke");
    QTest::newRow("a stroke") << "stroke" << 1 << true;
    QTest::newRow("a harmonic typed") << "harmonic" << 1 << false;
    QTest::newRow("two edits in one turn") << "two" << 1 << false;
    QTest::newRow("the rate") << "rate" << 1 << false;
    QTest::newRow("a row switched off") << "row" << 1 << false;
    QTest::newRow("clear, then undo") << "undo" << 2 << false;
    QTest::newRow("the same value typed again") << "same" << 0 << false;
}

// Each edit a user makes is said once, when the turn of the event loop that made it ends, and
// only when the sound changed; a stroke says where it began.
void TestPreviewForm::documentSaysEachEditOnce() {
    QFETCH(QString, edit);
    QFETCH(int, announced);
    QFETCH(bool, stroke);
    QSignalSpy spy(&window_->document(), &ondulo::SoundDocument::changed);
    auto* picture = findWidget<ondulo::PictureBox>(*window_, "BMP_sample");
    Mouse mouse(*window_, picture);
    if (edit == "stroke") {
        window_->ClearButtonClick();
        QTest::qWait(20);
        spy.clear();
        mouse.press(Qt::LeftButton, 200, 50); // no pixel yet: nothing to say
        mouse.move(210, 55);
        mouse.release(Qt::LeftButton, 210, 55);
    } else if (edit == "harmonic") {
        findWidget<QLineEdit>(*window_, "Edit1")->setText("441");
    } else if (edit == "two") {
        findWidget<QLineEdit>(*window_, "Edit1")->setText("441");
        findWidget<QLineEdit>(*window_, "Edit2")->setText("7");
    } else if (edit == "rate") {
        findWidget<QRadioButton>(*window_, "RadioButton22050")->click();
    } else if (edit == "row") {
        findWidget<QCheckBox>(*window_, "EditEnabler1")->click();
    } else if (edit == "undo") {
        window_->ClearButtonClick();
        QTest::qWait(20);
        window_->undoPicture();
    } else if (edit == "same") {
        auto* line = findWidget<QLineEdit>(*window_, "Edit1");
        line->setText(line->text());
    }
    QTest::qWait(20);
    QCOMPARE(spy.size(), announced);
    if (announced > 0) {
        const auto change = spy.last().at(0).value<ondulo::DocumentChange>();
        QCOMPARE(change.stroke, stroke);
        if (stroke)
            QCOMPARE(change.strokeColumn, 200);
    }
}

void TestPreviewForm::placedBesideTheMainWindow_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("at");
    const QRect wide(0, 0, 1920, 1080);
    QTest::newRow("room on the right")
        << QRect(100, 100, 640, 480) << QSize(600, 250) << wide << QPoint(748, 100);
    QTest::newRow("room on the left")
        << QRect(1200, 100, 640, 480) << QSize(600, 250) << wide << QPoint(592, 100);
    QTest::newRow("room below only") << QRect(320, 20, 640, 480) << QSize(600, 250)
                                     << QRect(0, 0, 1280, 800) << QPoint(320, 508);
    // 1366 x 768 with the window in the middle: nowhere free; the least of it is covered.
    QTest::newRow("no room: the least covered")
        << QRect(363, 144, 640, 480) << QSize(600, 250) << QRect(0, 0, 1366, 768) << QPoint(0, 0);
}

void TestPreviewForm::placedBesideTheMainWindow() {
    QFETCH(QRect, owner);
    QFETCH(QSize, size);
    QFETCH(QRect, screen);
    QFETCH(QPoint, at);
    const QPoint placed = ondulo::place_beside(owner, size, screen);
    QCOMPARE(placed, at);
    QVERIFY(screen.contains(QRect(placed, size)));
}

QTEST_MAIN(TestPreviewForm)
#include "test_preview_form.moc"

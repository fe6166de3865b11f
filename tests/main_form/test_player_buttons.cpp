#include "fake_audio_output.h"
#include "main_form.h"
#include "paint_box.h"
#include "picture/canvas.h"
#include "read_only.h"
#include "recording_dialogs.h"
#include "work_folder.h"

#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

class TestPlayerButtons : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void playStartsTheTimer();
    void ticksFollowThePosition();
    void pauseTogglesAlsoAfterTheEnd();
    void stopShowsAnEmptyBar();
    void shortSoundNeverTicks();
    void playWhilePlayingRestarts();
    void openFailureIsShownOnce();
    void longSoundKeepsProportions();
    void startClosesThePlayer();
    void pauseOrStopWithNothingOpen();
    void openSoundTakesAnyName();
    void saveAsCopies();
    void failedCopyKeepsTheDestination();

private:
    template <typename T> T* get(const char* name) { return window_->findChild<T*>(QString::fromLatin1(name)); }
    QPushButton* pause() { return get<QPushButton>("PauseBitBtn"); }
    /// Width of the frame the last tick drew over the empty bar: its right edge is the
    /// rightmost black column inside the bar's own frame (the full width when there is none).
    int barWidth() {
        const QImage bar = get<PaintBox>("PlayerProgress")->canvas().image();
        for (int x = bar.width() - 2; x > 0; --x)
            if (bar.pixel(x, bar.height() / 2) == ondulo::Canvas::kBlack)
                return x + 1;
        return bar.width();
    }
    void tick(std::int64_t ms) {
        fake_->advance(ms);
        window_->Timer1Timer();
    }
    QString seconds(double s) { return QLocale::system().toString(s, 'f', 1); }

    std::unique_ptr<WorkFolder> folder_;
    RecordingDialogs dialogs_;
    FakeAudioOutput* fake_ = nullptr;
    std::unique_ptr<TF1> window_;
};

void TestPlayerButtons::init() {
    folder_ = std::make_unique<WorkFolder>();
    dialogs_ = {};
    fake_ = new FakeAudioOutput;
    window_ = std::make_unique<TF1>(dialogs_, std::unique_ptr<AudioOutput>(fake_));
    window_->DirectPlayTimer.stop();
}

void TestPlayerButtons::cleanup() {
    window_.reset();
    folder_.reset();
}

void TestPlayerButtons::playStartsTheTimer() {
    QVERIFY(!pause()->isEnabled());
    QTest::mouseClick(get<QPushButton>("PlayBitBtn"), Qt::LeftButton);
    QVERIFY(pause()->isEnabled());
    QVERIFY(get<QPushButton>("StopBitBtn")->isEnabled());
    QCOMPARE(fake_->calls, (QStringList{"open default.wav", "play"}));
    QCOMPARE(window_->Timer1.interval(), 20);
    QVERIFY(window_->Timer1.isActive());
    QVERIFY(dialogs_.errors.isEmpty());
}

void TestPlayerButtons::ticksFollowThePosition() {
    window_->PlayBitBtnClick();
    auto* marker = get<QFrame>("Panel3");
    tick(250);
    QCOMPARE(marker->x(), 112 + 110); // trunc(250 * 441 / 1000)
    QCOMPARE(barWidth(), 44);         // trunc(250 * 177 / 1000)
    QCOMPARE(get<QLabel>("PlayerTime")->text(), seconds(0.3));
    for (int i = 0; i < 60; ++i)
        tick(20);
    QCOMPARE(marker->x(), 553);
    QCOMPARE(barWidth(), 177);
    QCOMPARE(get<QLabel>("PlayerTime")->text(), seconds(1.0));
    QVERIFY(window_->Timer1.isActive()); // it keeps running after the end
}

void TestPlayerButtons::pauseTogglesAlsoAfterTheEnd() {
    window_->PlayBitBtnClick();
    QTest::mouseClick(pause(), Qt::LeftButton);
    QCOMPARE(pause()->text(), QString("Продолжить"));
    QCOMPARE(fake_->calls.last(), QString("pause"));
    tick(500); // paused: nothing moves
    QCOMPARE(get<QLabel>("PlayerTime")->text(), seconds(0.0));
    QTest::mouseClick(pause(), Qt::LeftButton);
    QCOMPARE(pause()->text(), QString("Пауза"));
    QCOMPARE(fake_->calls.last(), QString("resume"));
    tick(2000);
    const int calls = int(fake_->calls.size());
    QTest::mouseClick(pause(), Qt::LeftButton);
    QCOMPARE(pause()->text(), QString("Продолжить"));
    QTest::mouseClick(pause(), Qt::LeftButton);
    QCOMPARE(pause()->text(), QString("Пауза"));
    QCOMPARE(int(fake_->calls.size()), calls); // the ended sound is left alone
}

void TestPlayerButtons::stopShowsAnEmptyBar() {
    window_->PlayBitBtnClick();
    tick(500);
    QCOMPARE(barWidth(), 88);
    QTest::mouseClick(get<QPushButton>("StopBitBtn"), Qt::LeftButton);
    QCOMPARE(fake_->calls.last(), QString("stop"));
    const QImage bar = get<PaintBox>("PlayerProgress")->canvas().image();
    QCOMPARE(barWidth(), 177);
    QCOMPARE(bar.pixel(100, 5), ondulo::Canvas::kWhite); // empty inside
    QVERIFY(window_->Timer1.isActive());
    QVERIFY(pause()->isEnabled());
    tick(100); // stopped: the next tick draws where playback stopped
    QCOMPARE(get<QLabel>("PlayerTime")->text(), seconds(0.5));
    QCOMPARE(get<QFrame>("Panel3")->x(), 112 + 220);
}

void TestPlayerButtons::shortSoundNeverTicks() {
    fake_->length = 40;
    window_->PlayBitBtnClick();
    QCOMPARE(window_->Timer1.interval(), 0);
    QVERIFY(!window_->Timer1.isActive());
}

void TestPlayerButtons::playWhilePlayingRestarts() {
    window_->PlayBitBtnClick();
    tick(300);
    window_->PauseBitBtnClick();
    window_->PlayBitBtnClick();
    QCOMPARE(pause()->text(), QString("Пауза"));
    const QStringList reopened{"open default.wav", "close", "play"}; // the open closes the sound first
    QCOMPARE(fake_->calls.mid(fake_->calls.size() - 3), reopened);
    tick(0);
    QCOMPARE(get<QLabel>("PlayerTime")->text(), seconds(0.0));
}

void TestPlayerButtons::openFailureIsShownOnce() {
    window_->PlayBitBtnClick();
    tick(100);
    fake_->failure = "The specified file cannot be played";
    window_->PlayBitBtnClick();
    QCOMPARE(dialogs_.errors, QStringList{"The specified file cannot be played."});
    QVERIFY(pause()->isEnabled());
    QVERIFY(get<QPushButton>("StopBitBtn")->isEnabled());
    QCOMPARE(pause()->text(), QString("Пауза"));
    QVERIFY(!window_->MediaPlayer1.isOpen());
    for (int i = 0; i < 5; ++i)
        tick(20);
    QCOMPARE(dialogs_.errors.size(), 1);
    QVERIFY(!window_->Timer1.isActive());
    QCOMPARE(get<QLabel>("PlayerTime")->text(), seconds(0.1));
}

void TestPlayerButtons::longSoundKeepsProportions() {
    fake_->length = 2 * 3600 * 1000;
    window_->PlayBitBtnClick();
    QCOMPARE(window_->Timer1.interval(), 144000);
    tick(fake_->length * 3 / 4);
    QCOMPARE(get<QFrame>("Panel3")->x(), 442);
    QCOMPARE(barWidth(), 132);
    QCOMPARE(get<QLabel>("PlayerTime")->text(), seconds(5400.0));
    tick(fake_->length);
    QCOMPARE(get<QFrame>("Panel3")->x(), 553);
    QCOMPARE(barWidth(), 177);
}

void TestPlayerButtons::startClosesThePlayer() {
    window_->PlayBitBtnClick();
    window_->StartClick();
    QVERIFY(!window_->MediaPlayer1.isOpen());
    QVERIFY(!window_->Timer1.isActive());
    QVERIFY(!pause()->isEnabled());
    QVERIFY(!get<QPushButton>("StopBitBtn")->isEnabled());
    QCOMPARE(get<QPushButton>("OpenWAV")->text(), QString("WAV-файл: default.wav"));
}

void TestPlayerButtons::pauseOrStopWithNothingOpen() {
    fake_->failure = "cannot open";
    window_->PlayBitBtnClick();
    dialogs_.errors.clear();
    window_->PauseBitBtnClick();
    QCOMPARE(dialogs_.errors, QStringList{"No MCI device open."});
    QCOMPARE(pause()->text(), QString("Пауза"));
    window_->StopBitBtnClick();
    QCOMPARE(dialogs_.errors.size(), 2);
    QCOMPARE(dialogs_.errors.last(), QString("No MCI device open."));
}

void TestPlayerButtons::openSoundTakesAnyName() {
    dialogs_.answers << folder_->path("notes.txt");
    window_->OpenWAVClick();
    QCOMPARE(dialogs_.dialogs, QStringList{"OpenDialog2"});
    QCOMPARE(window_->SoundFileName, folder_->path("notes.txt"));
    QCOMPARE(get<QPushButton>("OpenWAV")->text(), QString("WAV-файл: notes.txt"));
    QCOMPARE(get<QPushButton>("OpenWAV")->toolTip(), folder_->path("notes.txt"));
    window_->OpenWAVClick(); // cancelled: nothing changes
    QCOMPARE(window_->SoundFileName, folder_->path("notes.txt"));
    window_->PlayBitBtnClick();
    QCOMPARE(fake_->calls.first(), "open " + folder_->path("notes.txt"));
}

void TestPlayerButtons::saveAsCopies() {
    window_->StartClick();
    window_->PlayBitBtnClick();
    dialogs_.answers << folder_->path("copy.wav");
    window_->SaveWAVasClick();
    QCOMPARE(dialogs_.offered, QStringList{"default.wav"});
    QCOMPARE(readFile(folder_->path("copy.wav")), readFile(folder_->path("default.wav")));
    QVERIFY(!window_->MediaPlayer1.isOpen());
    QVERIFY(!window_->Timer1.isActive());
    QVERIFY(!pause()->isEnabled());
    QCOMPARE(window_->SoundFileName, QString("default.wav"));
    // Onto itself: refused, and the sound stays as it was.
    const QByteArray sound = readFile(folder_->path("default.wav"));
    dialogs_.answers << folder_->path("default.wav");
    window_->SaveWAVasClick();
    QCOMPARE(dialogs_.errors.size(), 1);
    QVERIFY2(dialogs_.errors.front().startsWith(QString("Cannot create file \"%1\"").arg(folder_->path("default.wav"))),
             qPrintable(dialogs_.errors.front()));
    QCOMPARE(readFile(folder_->path("default.wav")), sound);
}

void TestPlayerButtons::failedCopyKeepsTheDestination() {
    window_->StartClick();
    writeFile(folder_->path("old.wav"), "older copy");
    {
        ReadOnly guard(folder_->path("old.wav"));
        REQUIRE_READ_ONLY(guard);
        dialogs_.answers << folder_->path("old.wav");
        window_->SaveWAVasClick();
    }
    QCOMPARE(dialogs_.errors.size(), 1);
    QCOMPARE(readFile(folder_->path("old.wav")), QByteArray("older copy"));
    // A missing source.
    window_->SoundFileName = folder_->path("gone.wav");
    dialogs_.answers << folder_->path("new.wav");
    window_->SaveWAVasClick();
    QCOMPARE(dialogs_.errors.last(),
             QString("Cannot open file \"%1\". No such file or directory.").arg(folder_->path("gone.wav")));
    QCOMPARE(folder_->entries(), (QStringList{"default.bmp", "default.set", "default.wav", "old.wav"}));
}

QTEST_MAIN(TestPlayerButtons)
#include "test_player_buttons.moc"

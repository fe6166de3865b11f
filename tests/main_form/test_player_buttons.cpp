/*
 * Checks the player part of the main window against a fake player instead of a real device. The
 * fake records the commands it receives, and its position moves when a test advances it, so no
 * test waits for real playback. Tests press buttons or call their handlers, step time with tick,
 * then compare the marker, the progress bar, the time text, the timer and the recorded calls. The
 * sound length and a failure text can be set on the fake, and must be set before the Play they are
 * meant to affect. The last tests cover choosing a sound file and copying it.
 */
#include "main_form/paint_box.h"
#include "picture/canvas.h"
#include "read_only.h"
#include "window_fixture.h"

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
    void timeHasNoGroupSeparator_data();
    void timeHasNoGroupSeparator();
    void startClosesThePlayer();
    void pauseOrStopWithNothingOpen();
    void openSoundTakesAnyName();
    void saveAsCopies();
    void failedCopyKeepsTheDestination();

private:
    // Looked up by object name; its caption doubles as the paused state in these tests:
    // "Продолжить" while paused, "Пауза" otherwise.
    QPushButton* pause() { return f_->get<QPushButton>("PauseBitBtn"); }
    /// Width of the frame the last tick drew over the empty bar: its right edge is the
    /// rightmost black column inside the bar's own frame (the full width when there is none).
    int barWidth() {
        // Scans the middle row leftwards from the last column but one, which skips the bar's own
        // right edge. A frame 44 wide ends in column 43, so x + 1 gives 44. An empty bar and a
        // full one both give 177, because then no black column is found inside.
        const QImage bar = f_->get<ondulo::PaintBox>("PlayerProgress")->canvas().image();
        for (int x = bar.width() - 2; x > 0; --x)
            if (bar.pixel(x, bar.height() / 2) == ondulo::Canvas::kBlack)
                return x + 1;
        return bar.width();
    }
    // Moves the fake's position first, then calls the timer handler directly, so the handler sees
    // the new position. With 0 it just redraws.
    void tick(std::int64_t ms) {
        f_->fake->advance(ms);
        f_->window->Timer1Timer();
    }
    /// The time text for `s` seconds: one decimal, the locale's decimal separator, no groups.
    QString seconds(double s) {
        // QString::number ignores the locale and never groups digits, so swapping the point is
        // enough.
        return QString::number(s, 'f', 1).replace('.', QLocale().decimalPoint());
    }

    // A fresh window and fake player for each test and data row, which lets tests change the
    // length or failure freely.
    std::unique_ptr<WindowFixture> f_;
};

void TestPlayerButtons::init() {
    f_ = std::make_unique<WindowFixture>();
    // Stopped so that this timer adds nothing of its own to the steps a test takes by hand.
    f_->window->DirectPlayTimer().stop();
}

void TestPlayerButtons::cleanup() {
    f_.reset();
}

// Uses real clicks, so the connection from button to handler is tested as well. The 20 ms interval
// is a fiftieth of the fake's 1000 ms sound.
void TestPlayerButtons::playStartsTheTimer() {
    QVERIFY(!pause()->isEnabled());
    QTest::mouseClick(f_->get<QPushButton>("PlayBitBtn"), Qt::LeftButton);
    QVERIFY(pause()->isEnabled());
    QVERIFY(f_->get<QPushButton>("StopBitBtn")->isEnabled());
    QCOMPARE(f_->fake->calls, (QStringList{"open default.wav", "play"}));
    QCOMPARE(f_->window->Timer1().interval(), 20);
    QVERIFY(f_->window->Timer1().isActive());
    QVERIFY(f_->dialogs.errors.isEmpty());
}

void TestPlayerButtons::ticksFollowThePosition() {
    f_->window->PlayBitBtnClick();
    auto* marker = f_->get<QFrame>("Panel3");
    // The marker runs over 441 columns from x = 112, the bar over 177; both are truncated, so
    // 110.25 becomes 110 and 44.25 becomes 44. The time is rounded instead, with the half going
    // up: 0.25 s shows as 0.3.
    tick(250);
    QCOMPARE(marker->x(), 112 + 110); // trunc(250 * 441 / 1000)
    QCOMPARE(barWidth(), 44);         // trunc(250 * 177 / 1000)
    QCOMPARE(f_->get<QLabel>("PlayerTime")->text(), seconds(0.3));
    // 60 steps of 20 ms on top of 250 come to 1450 ms, well past the 1000 ms sound. Marker, bar
    // and time must stop at their ends: 112 + 441 = 553, 177 and 1.0.
    for (int i = 0; i < 60; ++i)
        tick(20);
    QCOMPARE(marker->x(), 553);
    QCOMPARE(barWidth(), 177);
    QCOMPARE(f_->get<QLabel>("PlayerTime")->text(), seconds(1.0));
    QVERIFY(f_->window->Timer1().isActive()); // it keeps running after the end
}

void TestPlayerButtons::pauseTogglesAlsoAfterTheEnd() {
    f_->window->PlayBitBtnClick();
    QTest::mouseClick(pause(), Qt::LeftButton);
    QCOMPARE(pause()->text(), QString("Продолжить"));
    QCOMPARE(f_->fake->calls.last(), QString("pause"));
    tick(500); // paused: nothing moves
    QCOMPARE(f_->get<QLabel>("PlayerTime")->text(), seconds(0.0));
    QTest::mouseClick(pause(), Qt::LeftButton);
    QCOMPARE(pause()->text(), QString("Пауза"));
    QCOMPARE(f_->fake->calls.last(), QString("resume"));
    // Runs past the end of the sound. From here the button still flips its caption, but sends no
    // more commands, which the unchanged call count proves.
    tick(2000);
    const int calls = int(f_->fake->calls.size());
    QTest::mouseClick(pause(), Qt::LeftButton);
    QCOMPARE(pause()->text(), QString("Продолжить"));
    QTest::mouseClick(pause(), Qt::LeftButton);
    QCOMPARE(pause()->text(), QString("Пауза"));
    QCOMPARE(int(f_->fake->calls.size()), calls); // the ended sound is left alone
}

void TestPlayerButtons::stopShowsAnEmptyBar() {
    f_->window->PlayBitBtnClick();
    tick(500);
    // Half of 177 is 88.5, truncated to 88. This makes sure the bar was partly filled before Stop
    // empties it.
    QCOMPARE(barWidth(), 88);
    QTest::mouseClick(f_->get<QPushButton>("StopBitBtn"), Qt::LeftButton);
    QCOMPARE(f_->fake->calls.last(), QString("stop"));
    const QImage bar = f_->get<ondulo::PaintBox>("PlayerProgress")->canvas().image();
    QCOMPARE(barWidth(), 177);
    QCOMPARE(bar.pixel(100, 5), ondulo::Canvas::kWhite); // empty inside
    QVERIFY(f_->window->Timer1().isActive());
    QVERIFY(pause()->isEnabled());
    // Stop doesn't rewind: the position stays at 500 ms, so the next tick brings back 0.5 s and
    // the marker at 112 + 220, even though 100 more milliseconds were stepped.
    tick(100); // stopped: the next tick draws where playback stopped
    QCOMPARE(f_->get<QLabel>("PlayerTime")->text(), seconds(0.5));
    QCOMPARE(f_->get<QFrame>("Panel3")->x(), 112 + 220);
}

// The interval is the length divided by 50 in whole numbers, so 40 ms gives 0. A QTimer with
// interval 0 would fire on every pass of the event loop; here it must not run at all.
void TestPlayerButtons::shortSoundNeverTicks() {
    f_->fake->length = 40;
    f_->window->PlayBitBtnClick();
    QCOMPARE(f_->window->Timer1().interval(), 0);
    QVERIFY(!f_->window->Timer1().isActive());
}

// Play during a pause opens the sound again from the start and resets the caption, rather than
// resuming. The last three calls are compared in order, because the earlier open, play and pause
// are in the list too.
void TestPlayerButtons::playWhilePlayingRestarts() {
    f_->window->PlayBitBtnClick();
    tick(300);
    f_->window->PauseBitBtnClick();
    f_->window->PlayBitBtnClick();
    QCOMPARE(pause()->text(), QString("Пауза"));
    const QStringList reopened{"open default.wav", "close",
                               "play"}; // the open closes the sound first
    QCOMPARE(f_->fake->calls.mid(f_->fake->calls.size() - 3), reopened);
    // A step of 0 redraws without moving on, so the text shows where the new playback began.
    tick(0);
    QCOMPARE(f_->get<QLabel>("PlayerTime")->text(), seconds(0.0));
}

// The first Play succeeds, so the failure hits a window with enabled buttons and a running timer.
// The old sound is closed all the same, the buttons stay enabled, and the error gets a closing
// full stop that the fake's text lacks.
void TestPlayerButtons::openFailureIsShownOnce() {
    f_->window->PlayBitBtnClick();
    tick(100);
    f_->fake->failure = "The specified file cannot be played";
    f_->window->PlayBitBtnClick();
    QCOMPARE(f_->dialogs.errors, QStringList{"The specified file cannot be played."});
    QVERIFY(pause()->isEnabled());
    QVERIFY(f_->get<QPushButton>("StopBitBtn")->isEnabled());
    QCOMPARE(pause()->text(), QString("Пауза"));
    QVERIFY(!f_->window->MediaPlayer1().isOpen());
    // Later ticks must not report the closed player again. The timer has to be off by now, and the
    // time keeps the last value it showed, 0.1.
    for (int i = 0; i < 5; ++i)
        tick(20);
    QCOMPARE(f_->dialogs.errors.size(), 1);
    QVERIFY(!f_->window->Timer1().isActive());
    QCOMPARE(f_->get<QLabel>("PlayerTime")->text(), seconds(0.1));
}

// Two hours are 7200000 ms, and a fiftieth of that is 144000. At three quarters, 5400000 * 441 =
// 2381400000 no longer fits in a signed 32-bit integer, so the position must be scaled in a wider
// type.
void TestPlayerButtons::longSoundKeepsProportions() {
    f_->fake->length = 2 * 3600 * 1000;
    f_->window->PlayBitBtnClick();
    QCOMPARE(f_->window->Timer1().interval(), 144000);
    tick(f_->fake->length * 3 / 4);
    // 441 * 3 / 4 = 330.75 is truncated to 330, and 112 + 330 = 442; the bar's 132.75 becomes 132.
    QCOMPARE(f_->get<QFrame>("Panel3")->x(), 442);
    QCOMPARE(barWidth(), 132);
    QCOMPARE(f_->get<QLabel>("PlayerTime")->text(), seconds(5400.0));
    tick(f_->fake->length);
    QCOMPARE(f_->get<QFrame>("Panel3")->x(), 553);
    QCOMPARE(barWidth(), 177);
}

// The positions are large enough for a thousands separator to appear if the text were formatted
// with grouping. 1234567 ms also checks rounding: 1234.567 becomes 1234,6.
void TestPlayerButtons::timeHasNoGroupSeparator_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("text");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates) << qint64(5400000)
                             << "5400.0";
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia) << qint64(5400000)
                             << "5400,0";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << qint64(1234567)
                            << "1234,6";
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << qint64(1000000)
                            << "1000,0";
    QTest::newRow("Swiss German") << QLocale(QLocale::German, QLocale::Switzerland)
                                  << qint64(12345678) << "12345.7";
    // Locales with digits of their own: the digits stay ASCII, the separator is theirs.
    QTest::newRow("Arabic, Egypt") << QLocale(QLocale::Arabic, QLocale::Egypt) << qint64(5400300)
                                   << QString::fromUtf8("5400\u066B3");
    QTest::newRow("Persian, Iran") << QLocale(QLocale::Persian, QLocale::Iran) << qint64(5400300)
                                   << QString::fromUtf8("5400\u066B3");
}

// The window was already built by init() when the locale changes, so the separator must not be
// fixed at construction.
void TestPlayerButtons::timeHasNoGroupSeparator() {
    QFETCH(QLocale, locale);
    QFETCH(qint64, position);
    QFETCH(QString, text);
    const QLocale previous;
    QLocale::setDefault(locale);
    // Four hours, 14400000 ms, is longer than the largest position in the table, 12345678, so no
    // row is cut off at the end of the sound.
    f_->fake->length = 4 * 3600 * 1000;
    f_->window->PlayBitBtnClick();
    tick(position);
    // The text is taken and the old locale restored before the comparison: a failing QCOMPARE
    // returns at once and would leave the foreign locale set for the tests that follow.
    const QString shown = f_->get<QLabel>("PlayerTime")->text();
    QLocale::setDefault(previous);
    QCOMPARE(shown, text);
}

// Synthesis during playback closes the player, stops the timer and disables both buttons, while
// the label still names default.wav.
void TestPlayerButtons::startClosesThePlayer() {
    f_->window->PlayBitBtnClick();
    f_->window->StartClick();
    QVERIFY(!f_->window->MediaPlayer1().isOpen());
    QVERIFY(!f_->window->Timer1().isActive());
    QVERIFY(!pause()->isEnabled());
    QVERIFY(!f_->get<QPushButton>("StopBitBtn")->isEnabled());
    QCOMPARE(f_->get<QPushButton>("OpenWAV")->text(), QString("WAV-файл: default.wav"));
}

// The very first open fails, so there is no sound at all. The handlers are called directly, which
// makes the result independent of whether the buttons are enabled.
void TestPlayerButtons::pauseOrStopWithNothingOpen() {
    f_->fake->failure = "cannot open";
    f_->window->PlayBitBtnClick();
    // Drops the error from the failed Play, so the lists below hold just those from Pause and
    // Stop.
    f_->dialogs.errors.clear();
    f_->window->PauseBitBtnClick();
    QCOMPARE(f_->dialogs.errors, QStringList{"No MCI device open."});
    QCOMPARE(pause()->text(), QString("Пауза"));
    f_->window->StopBitBtnClick();
    QCOMPARE(f_->dialogs.errors.size(), 2);
    QCOMPARE(f_->dialogs.errors.last(), QString("No MCI device open."));
}

// Unlike a picture, a sound is accepted whatever its extension, and the test never creates
// notes.txt, so its existence isn't checked at this point either. The button shows the bare file
// name; the tooltip and the player's open command use the full path.
void TestPlayerButtons::openSoundTakesAnyName() {
    f_->dialogs.answers << f_->folder.path("notes.txt");
    f_->window->OpenWAVClick();
    QCOMPARE(f_->dialogs.dialogs, QStringList{"OpenDialog2"});
    QCOMPARE(f_->window->SoundFileName(), f_->folder.path("notes.txt"));
    QCOMPARE(f_->get<QPushButton>("OpenWAV")->text(), QString("WAV-файл: notes.txt"));
    QCOMPARE(f_->get<QPushButton>("OpenWAV")->toolTip(), f_->folder.path("notes.txt"));
    f_->window->OpenWAVClick(); // cancelled: nothing changes
    QCOMPARE(f_->window->SoundFileName(), f_->folder.path("notes.txt"));
    f_->window->PlayBitBtnClick();
    QCOMPARE(f_->fake->calls.first(), "open " + f_->folder.path("notes.txt"));
}

// Copying closes a playing sound and disables Pause, but the window keeps its old sound name.
// StartClick comes first because it writes the default.wav that gets copied.
void TestPlayerButtons::saveAsCopies() {
    f_->window->StartClick();
    f_->window->PlayBitBtnClick();
    f_->dialogs.answers << f_->folder.path("copy.wav");
    f_->window->SaveWAVasClick();
    QCOMPARE(f_->dialogs.offered, QStringList{"default.wav"});
    QCOMPARE(readFile(f_->folder.path("copy.wav")), readFile(f_->folder.path("default.wav")));
    QVERIFY(!f_->window->MediaPlayer1().isOpen());
    QVERIFY(!f_->window->Timer1().isActive());
    QVERIFY(!pause()->isEnabled());
    QCOMPARE(f_->window->SoundFileName(), QString("default.wav"));
    // Onto itself: refused, and the sound stays as it was.
    const QByteArray sound = readFile(f_->folder.path("default.wav"));
    // Copying a file onto itself could empty it before it is read, so the content is compared with
    // the bytes taken beforehand.
    f_->dialogs.answers << f_->folder.path("default.wav");
    f_->window->SaveWAVasClick();
    QCOMPARE(f_->dialogs.errors.size(), 1);
    QVERIFY2(f_->dialogs.errors.front().startsWith(
                 QString("Cannot create file \"%1\"").arg(f_->folder.path("default.wav"))),
             qPrintable(f_->dialogs.errors.front()));
    QCOMPARE(readFile(f_->folder.path("default.wav")), sound);
}

void TestPlayerButtons::failedCopyKeepsTheDestination() {
    f_->window->StartClick();
    writeFile(f_->folder.path("old.wav"), "older copy");
    {
        ReadOnly guard(f_->folder.path("old.wav"));
        REQUIRE_READ_ONLY(guard);
        f_->dialogs.answers << f_->folder.path("old.wav");
        f_->window->SaveWAVasClick();
    }
    QCOMPARE(f_->dialogs.errors.size(), 1);
    QCOMPARE(readFile(f_->folder.path("old.wav")), QByteArray("older copy"));
    // A missing source.
    f_->window->document().nameSound(f_->folder.path("gone.wav"));
    f_->dialogs.answers << f_->folder.path("new.wav");
    f_->window->SaveWAVasClick();
    QCOMPARE(f_->dialogs.errors.last(),
             QString("Cannot open file \"%1\". No such file or directory.")
                 .arg(f_->folder.path("gone.wav")));
    QCOMPARE(f_->folder.entries(),
             (QStringList{"default.bmp", "default.set", "default.wav", "old.wav"}));
}

QTEST_MAIN(TestPlayerButtons)
#include "test_player_buttons.moc"

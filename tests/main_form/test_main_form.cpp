/*
 * Drives the whole main window in a temporary work folder and checks what a user would see and
 * what lands on disk. A test prepares the folder, builds the window, whose constructor runs the
 * start-up sequence on those files, acts through the controls or handlers, and then compares
 * captions, recorded dialogs, pixels and file bytes. Files must be in place before the window
 * exists, because the start-up creates only what is missing. Two tests also run the command-line
 * renderer and require its sound to match the window's byte for byte.
 */
#include "bmp_fixture.h"
#include "find_widget.h"
#include "look/look.h"
#include "main_form/main_form.h"
#include "main_form/paint_box.h"
#include "main_form/picture_box.h"
#include "main_form/user_dialogs.h"
#include "picture/bitmap_file.h"
#include "picture/canvas.h"
#include "read_only.h"
#include "recording_dialogs.h"
#include "texts/language.h"
#include "window_fixture.h"
#include "work_folder.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

namespace {

// default.set as the first start writes it.
QByteArray defaultSetBytes() {
    // Eight little-endian 32-bit values: the rate (44 ac 00 00 is 0xAC44, or 44100), harmonic
    // count 1, duration 1, channels 1, 16 bits, then the rate three times more.
    const QByteArray head = QByteArray::fromHex(
        "44ac0000 01000000 01000000 01000000 10000000 44ac0000 44ac0000 44ac0000");
    // A row is frequency, amplitude, phase and the enabled flag: 440, 20, 0, 1 and then 1000, 15,
    // 0, 1.
    QByteArray rows = QByteArray::fromHex(
        "b8010000 14000000 00000000 01000000 e8030000 0f000000 00000000 01000000");
    // The remaining rows are zero but enabled.
    for (int k = 3; k <= 10; ++k)
        rows += QByteArray(12, '\0') + QByteArray::fromHex("01000000");
    // The block of ten rows is stored three times: 32 + 3 * 160 = 512 bytes.
    return head + rows + rows + rows;
}

template <typename T> T* control(TF1& window, const char* name) {
    return findWidget<T>(window, name);
}

// A full-size picture with one black pixel per column, all in the given row: a constant envelope
// that cannot be mistaken for the default picture.
QImage blackRowImage(int row) {
    QImage image(441, 100, QImage::Format_RGB32);
    image.fill(ondulo::Canvas::kWhite);
    for (int x = 0; x < 441; ++x)
        image.setPixel(x, row, qRgb(0, 0, 0));
    return image;
}

// The settings of the file with one field changed.
QByteArray settingsWith(int intIndex, qint32 value) {
    // The index counts 32-bit values from the start: 0 rate, 1 harmonic count, 2 duration, 3
    // channels, 4 bits.
    QByteArray bytes = defaultSetBytes();
    // Writes the value low byte first. The unsigned cast gives negative values their usual bit
    // pattern, so -1 becomes ff ff ff ff.
    for (int b = 0; b < 4; ++b)
        bytes[4 * intIndex + b] = char(quint32(value) >> (8 * b));
    // The copies at indexes 5 to 7 must follow the rate. 22050 is 0x5622, so 22 56 00 00 goes to
    // bytes 0 to 3 and again to bytes 20 to 31.
    if (intIndex == 0) // every occurrence of the rate
        for (int copy = 5; copy < 8; ++copy)
            for (int b = 0; b < 4; ++b)
                bytes[4 * copy + b] = char(quint32(value) >> (8 * b));
    return bytes;
}

} // namespace

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void firstStartCreatesDefaults();
    void laterStartRewritesNothing();
    void startupFailureStopsTheSequence();
    void enterAfterStartWritesDefaultWav();
    void rendererWritesTheSameBytes();
    void rendererWithoutSettingsIsTheFirstStart();
    void progressIsDrawn56Times_data();
    void progressIsDrawn56Times();
    void markerTimerReturnsMarker();
    void refusedSettingsWriteNothing_data();
    void refusedSettingsWriteNothing();
    void failedWriteKeepsPreviousSound();
    void startNeedsABmpPicture();
    void menuShortcutsWinOverTheEdit();
    void escapeCloses();
    void drawingHintShowsAllSixLines();
    void menuMatchesTheLayout();
    void fileDialogSettings_data();
    void fileDialogSettings();
    void tabOrderAndRadioGroups();
    void startupFailureInThePictureStep_data();
    void startupFailureInThePictureStep();
    void toolkitTextsAreRussian();
    void plainBoxHasNoTitle();
};

// Geometry is relative to each control's own parent. An empty text stands for a control without a
// caption.
void TestMainForm::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("OpenBMP") << "OpenBMP" << QRect(0, 4, 105, 20) << "Открыть BMP-файл";
    QTest::newRow("SaveBMP") << "SaveBMP" << QRect(0, 28, 105, 20) << "Сохранить";
    QTest::newRow("SaveBMPas") << "SaveBMPas" << QRect(0, 52, 105, 20) << "Сохранить как...";
    QTest::newRow("BMP_sample") << "BMP_sample" << QRect(112, 8, 441, 100) << "";
    // Three pixels wide with the same left edge as the picture, so at rest it covers columns 0 to
    // 2. Tests below turn its x into a column by subtracting 112.
    QTest::newRow("Panel3") << "Panel3" << QRect(112, 8, 3, 100) << "";
    QTest::newRow("ClearButton") << "ClearButton" << QRect(568, 2, 57, 21) << "Очистить";
    QTest::newRow("Label3") << "Label3" << QRect(8, 145, 80, 26) << "     Частота дискретизации,";
    QTest::newRow("RadioButton8000") << "RadioButton8000" << QRect(21, 188, 60, 17) << "8000";
    QTest::newRow("RadioButton48000") << "RadioButton48000" << QRect(21, 316, 60, 17) << "48000";
    QTest::newRow("Duration_text") << "Duration_text" << QRect(120, 175, 33, 21) << "1";
    QTest::newRow("UpDownDuration") << "UpDownDuration" << QRect(153, 175, 16, 21) << "";
    QTest::newRow("RadioButtonStereo") << "RadioButtonStereo" << QRect(12, 32, 61, 13) << "стерео";
    QTest::newRow("RadioButton8bit") << "RadioButton8bit" << QRect(12, 12, 61, 26) << "8 бит";
    QTest::newRow("OpenSETbutton")
        << "OpenSETbutton" << QRect(8, 344, 121, 20) << "Загрузить настройки";
    QTest::newRow("SaveSETbutton")
        << "SaveSETbutton" << QRect(8, 368, 121, 20) << "Сохранить настройки";
    QTest::newRow("SaveSETas") << "SaveSETas" << QRect(8, 392, 121, 20) << "Сохранить как...";
    QTest::newRow("HarmonicsGroup")
        << "HarmonicsGroup" << QRect(192, 128, 207, 297) << "Параметры гармоник";
    QTest::newRow("Label6") << "Label6" << QRect(44, 17, 51, 26) << "Частота,         Гц";
    QTest::newRow("Label8") << "Label8" << QRect(88, 17, 67, 39) << "   Амплитуда   (в % от макс.)";
    QTest::newRow("EditEnabler1") << "EditEnabler1" << QRect(8, 56, 25, 17) << "1.";
    QTest::newRow("EditEnabler10") << "EditEnabler10" << QRect(3, 264, 30, 17) << "10.";
    QTest::newRow("Edit9") << "Edit9" << QRect(40, 240, 50, 21) << "0";
    QTest::newRow("Edit20") << "Edit20" << QRect(94, 264, 50, 21) << "0";
    QTest::newRow("Edit30") << "Edit30" << QRect(150, 264, 50, 21) << "0";
    QTest::newRow("Harm_quant") << "Harm_quant" << QRect(197, 159, 20, 21) << "1";
    QTest::newRow("Label18") << "Label18" << QRect(406, 187, 204, 13)
                             << "0%                           50%                     100%";
    QTest::newRow("SynthProgressBar") << "SynthProgressBar" << QRect(409, 204, 200, 14) << "";
    QTest::newRow("Start") << "Start" << QRect(403, 225, 226, 26) << "Старт";
    QTest::newRow("OpenWAV") << "OpenWAV" << QRect(408, 280, 217, 20) << "WAV-файл: ";
    QTest::newRow("SaveWAVas") << "SaveWAVas" << QRect(408, 304, 217, 20)
                               << "Сохранить звук как...";
    QTest::newRow("PlayerProgress") << "PlayerProgress" << QRect(32, 4, 177, 14) << "";
    QTest::newRow("PlayBitBtn") << "PlayBitBtn" << QRect(416, 356, 89, 25) << "Воспроизвести";
    QTest::newRow("PauseBitBtn") << "PauseBitBtn" << QRect(504, 356, 59, 25) << "Пауза";
    QTest::newRow("StopBitBtn") << "StopBitBtn" << QRect(562, 356, 57, 25) << "Стоп";
    QTest::newRow("ExitButton") << "ExitButton" << QRect(552, 396, 75, 25) << "Выход";
}

void TestMainForm::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    WindowFixture f;
    TF1& window = *f.window;
    QWidget* widget = findWidget<QWidget>(window, name.toLatin1().constData());
    QCOMPARE(widget->geometry(), geometry);
    // Stays empty for a control that is none of the kinds below, which is what the rows with an
    // empty text expect.
    QString shown;
    // QAbstractButton covers push buttons, radio buttons and check boxes in one cast.
    if (auto* b = qobject_cast<QAbstractButton*>(widget))
        shown = b->text();
    else if (auto* l = qobject_cast<QLabel*>(widget))
        shown = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(widget))
        shown = e->text();
    else if (auto* g = qobject_cast<QGroupBox*>(widget))
        shown = g->title();
    QCOMPARE(shown, text);
    // Every caption fits its control.
    if (auto* b = qobject_cast<QPushButton*>(widget))
        QVERIFY2(b->fontMetrics().horizontalAdvance(text) <= b->width(), qPrintable(text));
}

void TestMainForm::firstStartCreatesDefaults() {
    WindowFixture f;
    TF1& window = *f.window;
    RecordingDialogs& dialogs = f.dialogs;
    WorkFolder& folder = f.folder;
    QVERIFY(dialogs.errors.isEmpty());
    QCOMPARE(readFile(folder.path("default.set")), defaultSetBytes());

    // Loads the saved file rather than looking at the screen; further down the two are compared
    // pixel by pixel through their black masks.
    const ondulo::Canvas picture(ondulo::load_bitmap(folder.path("default.bmp")));
    QCOMPARE(picture.image().size(), QSize(441, 100));
    // A black Λ on white: the apex at (220, 0), one black pixel per column, rising then falling.
    QVERIFY(picture.isBlack(220, 0));
    // Rows count downwards, so a rising line has falling row numbers. The value 100, one below the
    // last row, stands for a column without black.
    int previousRow = 100;
    int blackPixels = 0;
    for (int x = 0; x < 441; ++x) {
        int row = 100;
        for (int y = 0; y < 100; ++y) {
            if (picture.isBlack(x, y)) {
                row = y;
                ++blackPixels;
            }
        }
        // Up to the apex the row may only stay or fall, after it only stay or grow. Since an empty
        // column counts as row 100, gaps can occur only at the two outer ends, never inside the
        // line.
        if (x <= 220)
            QVERIFY2(row <= previousRow, qPrintable(QString("column %1").arg(x)));
        else
            QVERIFY2(row >= previousRow, qPrintable(QString("column %1").arg(x)));
        previousRow = row;
    }
    // 441 columns with about one pixel each; the lower bound leaves room for a few empty columns
    // at the ends.
    QVERIFY(blackPixels >= 436 && blackPixels <= 441);
    QCOMPARE(control<ondulo::PictureBox>(window, "BMP_sample")->canvas().image().size(),
             QSize(441, 100));
    QVERIFY(control<ondulo::PictureBox>(window, "BMP_sample")->canvas().blackMask() ==
            picture.blackMask());

    QCOMPARE(control<QLabel>(window, "freque")->text(), QString("частота дискретизации: 44100 Гц"));
    QCOMPARE(control<QLabel>(window, "Label1")->text(),
             QString("число каналов: 1; разрядность: 16 бит"));
    QCOMPARE(control<QLabel>(window, "Label16")->text(),
             QString("длительность 1 сек, число гармоник 1"));
    QCOMPARE(control<QLabel>(window, "SETfilename")->text(), QString("Файл настроек: default.set"));
    QCOMPARE(control<QLabel>(window, "SETfilename")->toolTip(), QString("default.set"));
    QCOMPARE(control<QLabel>(window, "BMP_name")->text(), QString("default.bmp"));
    QCOMPARE(control<QLabel>(window, "BMP_name")->toolTip(), QString("default.bmp"));
    QCOMPARE(window.SettingsFileName(), QString("default.set"));
    QCOMPARE(window.PictureFileName(), QString("default.bmp"));
    QCOMPARE(window.SoundFileName(), QString("default.wav"));
    // The edits are numbered down the columns: 1 to 10 frequency, 11 to 20 amplitude, 21 to 30
    // phase. Edit12 is therefore the amplitude of row 2, which is 15.
    QCOMPARE(control<QLineEdit>(window, "Edit1")->text(), QString("440"));
    QCOMPARE(control<QLineEdit>(window, "Edit12")->text(), QString("15"));
    QCOMPARE(control<QLineEdit>(window, "Edit30")->text(), QString("0"));
    // With one harmonic in use only row 1 is open for editing: its phase is enabled, the frequency
    // of row 2 is not.
    QVERIFY(control<QLineEdit>(window, "Edit21")->isEnabled());
    QVERIFY(!control<QLineEdit>(window, "Edit2")->isEnabled());
    QVERIFY(control<QRadioButton>(window, "RadioButton44100")->isChecked());
    // Disabling these two is part of the start-up sequence. The tests of a failed start-up find
    // them still enabled.
    QVERIFY(!control<QPushButton>(window, "PauseBitBtn")->isEnabled());
    QVERIFY(!control<QPushButton>(window, "StopBitBtn")->isEnabled());
    QVERIFY(control<QPushButton>(window, "PlayBitBtn")->isEnabled());
    QVERIFY(dialogs.warnings.isEmpty());
    // No default.wav yet: the start-up names the sound but only Start writes it.
    QCOMPARE(folder.entries(), (QStringList{"default.bmp", "default.set"}));
}

void TestMainForm::laterStartRewritesNothing() {
    WorkFolder folder;
    QByteArray settings = settingsWith(0, 22050);
    // Replaces bytes 4 to 7, the harmonic count, and keeps everything around them.
    settings =
        settings.left(4) + QByteArray::fromHex("03000000") + settings.mid(8); // three harmonics
    writeFile(folder.path("default.set"), settings);
    ondulo::save_bitmap(blackRowImage(30), folder.path("default.bmp"));
    const QByteArray picture = readFile(folder.path("default.bmp"));
    {
        // Backdates the file, so that even a rewrite with identical bytes would show in its date.
        // setFileTime works only on an open file.
        QFile file(folder.path("default.set"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)),
                                 QFileDevice::FileModificationTime));
    }

    RecordingDialogs dialogs;
    TF1 window(dialogs);
    QVERIFY(dialogs.errors.isEmpty());
    QCOMPARE(readFile(folder.path("default.set")), settings);
    QCOMPARE(readFile(folder.path("default.bmp")), picture);
    QCOMPARE(QFileInfo(folder.path("default.set")).lastModified().date(), QDate(2020, 1, 1));
    QCOMPARE(window.SampleSettings().SampleRate, 22050);
    QVERIFY(control<QRadioButton>(window, "RadioButton22050")->isChecked());
    QCOMPARE(control<QLabel>(window, "freque")->text(), QString("частота дискретизации: 22050 Гц"));
    QCOMPARE(control<QLabel>(window, "Label16")->text(),
             QString("длительность 1 сек, число гармоник 3"));
    QVERIFY(control<QLineEdit>(window, "Edit3")->isEnabled());
    // Black in row 30 and white at the default apex: the picture on screen came from the file and
    // was not drawn afresh.
    QVERIFY(control<ondulo::PictureBox>(window, "BMP_sample")->canvas().isBlack(5, 30));
    QVERIFY(!control<ondulo::PictureBox>(window, "BMP_sample")->canvas().isBlack(220, 0));
}

// In a read-only folder the first step, writing default.set, fails. The later steps must then be
// skipped, leaving empty file names and the controls as they were built, while the settings and
// the picture in memory keep their defaults.
void TestMainForm::startupFailureStopsTheSequence() {
    WorkFolder folder;
    ReadOnly guard(folder.path());
    REQUIRE_READ_ONLY(guard);
    RecordingDialogs dialogs;
    TF1 window(dialogs);
    QCOMPARE(dialogs.errors, QStringList{"File access denied."});
    QVERIFY(window.PictureFileName().isEmpty());
    QVERIFY(window.SoundFileName().isEmpty());
    QCOMPARE(window.SampleSettings().SampleRate, 44100);
    QVERIFY(control<ondulo::PictureBox>(window, "BMP_sample")
                ->canvas()
                .isBlack(220, 0)); // the default Λ
    QVERIFY(control<QPushButton>(window, "PauseBitBtn")->isEnabled());
    QVERIFY(control<QPushButton>(window, "StopBitBtn")->isEnabled());
    // The caption the label was built with: no picture name has been set to replace it.
    QCOMPARE(control<QLabel>(window, "BMP_name")->text(), QString("BMP-файл"));
    QCOMPARE(folder.entries(), QStringList{});
    // Start refuses: there is no picture file name.
    window.StartClick();
    QCOMPARE(dialogs.messages, QStringList{"Выберите BMP-файл для обработки"});
    // Saving the picture to the empty name cannot create a file.
    window.SaveBMPClick();
    QCOMPARE(dialogs.errors.last(), QString("Cannot create file \"\". No such file or directory."));
}

void TestMainForm::enterAfterStartWritesDefaultWav() {
    WindowFixture f;
    TF1& window = *f.window;
    RecordingDialogs& dialogs = f.dialogs;
    WorkFolder& folder = f.folder;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Start has the focus as soon as the window opens, which is why Return alone sets off the
    // synthesis.
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(window, "Start"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    const QByteArray wav = readFile(folder.path("default.wav"));
    // One second of mono at 2 bytes a frame, 88200 bytes, after the 58-byte header.
    QCOMPARE(wav.size(), 58 + 44100 * 2);
    QCOMPARE(wav.left(4), QByteArray("RIFF"));
    QCOMPARE(control<QLabel>(window, "TactsLabel")->text(),
             QString("сгенерировано выборок: 44100"));
    QCOMPARE(control<QPushButton>(window, "OpenWAV")->text(), QString("WAV-файл: default.wav"));
    QCOMPARE(control<QPushButton>(window, "OpenWAV")->toolTip(), QString("default.wav"));
    // Start writes this line with a capital letter, while the start-up writes it with a small one;
    // both spellings are expected.
    QCOMPARE(control<QLabel>(window, "freque")->text(), QString("Частота дискретизации: 44100 Гц"));
    QCOMPARE(window.TotalSamples(), 44100);
    // Node 220 lies under the apex in row 0, the top of the picture, and so gets the full level.
    QCOMPARE(window.EnvelopeNodes()[220], 32767);
    // The picture starts at x 112, so the marker ends over its last column, 440.
    QCOMPARE(control<QFrame>(window, "Panel3")->x(), 112 + 440);
    // The bar ends 199 pixels wide: its right edge is drawn in column 198.
    const QImage bar = control<ondulo::PaintBox>(window, "SynthProgressBar")->canvas().image();
    QCOMPARE(bar.pixel(198, 0), ondulo::Canvas::kBlack);
    QCOMPARE(bar.pixel(100, 5), ondulo::Canvas::kWhite);
    // The box is 200 wide but the bar fills only 199, so the last column is never painted and
    // stays transparent.
    QCOMPARE(qAlpha(bar.pixel(199, 5)), 0);
    // The player's bar still shows the empty frame that the start-up drew before the window
    // was shown.
    const QImage playerBar = control<ondulo::PaintBox>(window, "PlayerProgress")->canvas().image();
    // Column 176 is the last of the box's 177, the frame's right edge; the inside is still white
    // as nothing has been played.
    QCOMPARE(playerBar.pixel(176, 7), ondulo::Canvas::kBlack);
    QCOMPARE(playerBar.pixel(100, 7), ondulo::Canvas::kWhite);
    QVERIFY(dialogs.errors.isEmpty());
    QCOMPARE(folder.entries(), (QStringList{"default.bmp", "default.set", "default.wav"}));
}

void TestMainForm::rendererWritesTheSameBytes() {
    WorkFolder folder;
    // Stereo, two rows, a drawn envelope: the renderer and Start must agree byte for byte.
    QByteArray settings = settingsWith(3, 2);
    settings = settings.left(4) + QByteArray::fromHex("02000000") + settings.mid(8);
    writeFile(folder.path("default.set"), settings);
    QImage picture = blackRowImage(60);
    // These columns now hold two black pixels, in rows 10 and 60, so both programs must also agree
    // on which one sets the level.
    for (int x = 100; x < 200; ++x)
        picture.setPixel(x, 10, qRgb(0, 0, 0));
    ondulo::save_bitmap(picture, folder.path("default.bmp"));

    RecordingDialogs dialogs;
    TF1 window(dialogs);
    window.StartClick();
    QVERIFY(dialogs.errors.isEmpty());
    const QByteArray fromWindow = readFile(folder.path("default.wav"));
    // Two channels of 2 bytes make a 4-byte frame, so one second takes 176400 bytes.
    QCOMPARE(fromWindow.size(), 58 + 44100 * 4);

    QProcess render;
    // The renderer gets no settings argument; it finds default.set in the current folder, which it
    // inherits from the test.
    render.start(ONDULO_RENDER, {"--output", "cli.wav", "default.bmp"});
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(render.exitCode(), 0);
    // The renderer reports the file it wrote and the number of frames, not of single samples:
    // 44100 although the sound is stereo.
    QCOMPARE(render.readAllStandardOutput(), QByteArray("cli.wav 44100\n"));
    QCOMPARE(readFile(folder.path("cli.wav")), fromWindow);
}

// In a folder without settings the renderer writes what Start writes after a first start.
void TestMainForm::rendererWithoutSettingsIsTheFirstStart() {
    // Kept outside the block because the first folder is gone before the second is made. The
    // renderer therefore cannot come across the default.set the window wrote.
    QByteArray fromWindow, picture;
    {
        WorkFolder first;
        RecordingDialogs dialogs;
        TF1 window(dialogs);
        window.StartClick();
        QVERIFY(dialogs.errors.isEmpty());
        fromWindow = readFile(first.path("default.wav"));
        picture = readFile(first.path("default.bmp"));
    }
    WorkFolder folder;
    // Another name than the default shows that the sound is named after the picture.
    writeFile(folder.path("bell.bmp"), picture);
    QProcess render;
    render.start(ONDULO_RENDER, {"bell.bmp"});
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(render.exitCode(), 0);
    // The exact list also shows that the renderer falls back on the default settings without
    // writing a default.set.
    QCOMPARE(folder.entries(), (QStringList{"bell.bmp", "bell.wav"}));
    QCOMPARE(readFile(folder.path("bell.wav")), fromWindow);
}

void TestMainForm::progressIsDrawn56Times_data() {
    QTest::addColumn<int>("duration");
    QTest::newRow("0 s: the header alone") << 0;
    QTest::newRow("3 s") << 3;
}

// Counts the marker's moves as a measure of how often progress is drawn. The count must be the
// same for 0 and 3 seconds: it depends on the picture's width, not on the sound's length.
void TestMainForm::progressIsDrawn56Times() {
    QFETCH(int, duration);
    // The settings are written through the fixture's callback, so they are in the folder before
    // the window starts and loads them.
    WindowFixture f([&](WorkFolder& folder) {
        writeFile(folder.path("default.set"), settingsWith(2, duration));
    });
    TF1& window = *f.window;
    WorkFolder& folder = f.folder;
    window.show(); // a hidden widget is told of its moves only when shown
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* marker = control<QFrame>(window, "Panel3");
    // A widget moved to where it already stands gets no Move event. From x 300 the first step back
    // to the picture's left edge is a real move and is counted.
    marker->move(300, marker->y());
    // Lets this preparatory move be delivered before the counter is installed, so it is not
    // counted.
    QCoreApplication::processEvents();
    int moves = 0;
    class MoveCounter : public QObject {
    public:
        explicit MoveCounter(int& n) : n_(n) {}
        bool eventFilter(QObject*, QEvent* e) override {
            n_ += e->type() == QEvent::Move ? 1 : 0;
            // False passes the event on, so the marker still handles its own moves.
            return false;
        }
        int& n_;
    } counter(moves);
    marker->installEventFilter(&counter);
    window.StartClick();
    QCOMPARE(moves, 56);
    QCOMPARE(marker->x(), 552); // over column 440
    // Duration 0 leaves the 58-byte header alone; 3 seconds give 58 + 264600 bytes.
    QCOMPARE(readFile(folder.path("default.wav")).size(), 58 + duration * 88200);
    QCOMPARE(control<QLabel>(window, "TactsLabel")->text(),
             QString("сгенерировано выборок: %1").arg(duration * 44100));
    QCOMPARE(window.ProgressCounter(), 441);
}

// Start leaves the marker at the right end with a one-second timer running, and the timer must
// bring it back over column 0. The wait allows 2.5 seconds for a slow machine.
void TestMainForm::markerTimerReturnsMarker() {
    WindowFixture f;
    TF1& window = *f.window;
    window.StartClick();
    auto* marker = control<QFrame>(window, "Panel3");
    QCOMPARE(marker->x(), 552);
    QVERIFY(window.DirectPlayTimer().isActive());
    QCOMPARE(window.DirectPlayTimer().interval(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(marker->x(), 112, 2500);
}

// Each row changes one value of the default settings, by its index in the file, and names the
// words the refusal must contain.
void TestMainForm::refusedSettingsWriteNothing_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("bits 12") << 4 << 12 << "Разрядность 12";
    QTest::newRow("channels 3") << 3 << 3 << "Число каналов 3";
    QTest::newRow("rate 0") << 0 << 0 << "Частота дискретизации 0";
    QTest::newRow("duration -1") << 2 << -1 << "Длительность -1";
    // 100000 s at 88200 bytes a second is 8820000000 bytes, beyond a WAV file's 32-bit sizes.
    QTest::newRow("too long") << 2 << 100000 << "слишком велик";
}

void TestMainForm::refusedSettingsWriteNothing() {
    QFETCH(int, field);
    QFETCH(int, value);
    QFETCH(QString, mentions);
    // An older sound is put there first: a refusal must leave it alone, not empty or delete it.
    WindowFixture f([&](WorkFolder& folder) {
        writeFile(folder.path("default.set"), settingsWith(field, value));
        writeFile(folder.path("default.wav"), "an older sound");
    });
    TF1& window = *f.window;
    RecordingDialogs& dialogs = f.dialogs;
    WorkFolder& folder = f.folder;
    window.StartClick();
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages.front().contains(mentions), qPrintable(dialogs.messages.front()));
    QVERIFY(dialogs.errors.isEmpty());
    QCOMPARE(readFile(folder.path("default.wav")), QByteArray("an older sound"));
    // Still the blank caption it was built with: Start gave up before it reported any samples.
    QCOMPARE(control<QLabel>(window, "TactsLabel")->text(), QString("      "));
}

void TestMainForm::failedWriteKeepsPreviousSound() {
    WindowFixture f;
    TF1& window = *f.window;
    RecordingDialogs& dialogs = f.dialogs;
    WorkFolder& folder = f.folder;
    writeFile(folder.path("default.wav"), "an older sound");
    {
        // Only the file is read-only, not the folder, so a write that merely replaced the file by
        // renaming another over it would get through. Start must report the denial instead.
        ReadOnly guard(folder.path("default.wav"));
        REQUIRE_READ_ONLY(guard);
        window.StartClick();
    }
    QCOMPARE(dialogs.errors, QStringList{"File access denied."});
    QCOMPARE(readFile(folder.path("default.wav")), QByteArray("an older sound"));
    // The button shows no file name, because the sound was not written.
    QCOMPARE(control<QPushButton>(window, "OpenWAV")->text(), QString("WAV-файл: "));
    QCOMPARE(folder.entries(), (QStringList{"default.bmp", "default.set", "default.wav"}));
}

void TestMainForm::startNeedsABmpPicture() {
    WindowFixture f;
    TF1& window = *f.window;
    RecordingDialogs& dialogs = f.dialogs;
    WorkFolder& folder = f.folder;
    // An upper-case extension is refused with the same message as an empty name, and nothing is
    // written.
    window.document().namePicture(folder.path("PIC.BMP"));
    window.StartClick();
    QCOMPARE(dialogs.messages, QStringList{"Выберите BMP-файл для обработки"});
    QCOMPARE(folder.entries(), (QStringList{"default.bmp", "default.set"}));
}

void TestMainForm::menuShortcutsWinOverTheEdit() {
    WindowFixture f;
    TF1& window = *f.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The clipboard and the selection are set so that a paste would turn 440 into 777; unchanged
    // text proves the key never reached the edit.
    QGuiApplication::clipboard()->setText("777");
    auto* edit = control<QLineEdit>(window, "Edit1");
    edit->setFocus();
    edit->selectAll();
    QSignalSpy saveWavAs(control<QAction>(window, "WAV1"), &QAction::triggered);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // Ctrl+V belongs to the menu's save-sound entry here, although a line edit normally takes it
    // for paste.
    QCOMPARE(saveWavAs.count(), 1);
    QCOMPARE(edit->text(), QString("440"));
    QSignalSpy openBmp(control<QAction>(window, "open_BMP"), &QAction::triggered);
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(openBmp.count(), 1);
}

void TestMainForm::escapeCloses() {
    WindowFixture f;
    TF1& window = *f.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The key goes to whichever control has the focus, as it would from a user, and must still
    // close the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TestMainForm::drawingHintShowsAllSixLines() {
    WindowFixture f;
    TF1& window = *f.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* memo = control<QTextEdit>(window, "Memo1");
    QCOMPARE(memo->geometry(), QRect(560, 27, 73, 89));
    QCOMPARE(memo->document()->blockCount(), 6);
    // The program's own set-up is no step to undo.
    QVERIFY(!memo->document()->isUndoAvailable());
    // The last line must end above the viewport's lower edge and the first must start at or below
    // its top. Together they show that all the text is visible without scrolling.
    QTextCursor last(memo->document()->lastBlock());
    last.movePosition(QTextCursor::EndOfBlock);
    const QRect lastLine = memo->cursorRect(last);
    QVERIFY(memo->cursorRect(QTextCursor(memo->document())).top() >= 0);
    QVERIFY2(lastLine.bottom() < memo->viewport()->height(),
             qPrintable(QString::number(lastLine.bottom())));
}

void TestMainForm::menuMatchesTheLayout() {
    WindowFixture f;
    TF1& window = *f.window;
    // Bar items, then each submenu's entries in order: name, caption, shortcut.
    struct Entry {
        const char* name;
        const char* caption;
        const char* shortcut;
    };
    const QList<Entry> bar{{"open_menu", "Открыть", ""},       {"save_menu", "Сохранить", ""},
                           {"settings_menu", "Настройки", ""}, {"sound_menu", "Звук", ""},
                           {"help_menu", "Справка", ""},       {"exit_menu", "Выход", ""}};
    // Runs parallel to the bar table, so the hidden settings menu keeps an empty list in its
    // place. The exit item has no list at all: it has no menu, and the loop moves on before
    // looking one up.
    const QList<QList<Entry>> submenus{
        {{"open_BMP", "Открыть &BMP-файл...", "Ctrl+B"},
         {"open_SET", "Открыть файл настроек звука...", "Ctrl+O"},
         {"open_WAV", "Открыть &WAV-файл...", "Ctrl+W"},
         {"open_sound_for_analysis", "Открыть звук для анализа...", "Ctrl+Alt+O"}},
        {{"save_BMP", "Сохранить B&MP-файл", "Ctrl+M"},
         {"BMP1", "Сохранить B&MP-файл как...", "Ctrl+Alt+M"},
         {"save_SET", "Сохранить файл настроек звука", "Ctrl+S"},
         {"N2", "Сохранить файл настроек звука как...", "Ctrl+Alt+S"},
         {"WAV1", "Сохранить WAV-файл как...", "Ctrl+V"},
         {"", "", ""},
         {"ExportInstrument", "Экспорт инструмента…", ""}},
        {},
        {{"random_sound", "Случайный звук", "Ctrl+R"},
         {"mutate_sound", "Мутация", "Ctrl+Shift+R"},
         {"sound_category", "Категория случайного звука", ""},
         {"sound_locks", "Не менять", ""},
         {"", "", ""},
         {"sound_library", "Библиотека звуков…", "Ctrl+L"}},
        {{"Help", "Помощь", "F1"},
         {"", "", ""},
         {"about", "О программе", ""},
         {"", "", ""},
         {"language_menu", "Язык", ""}},
    };
    auto* menuBar = control<QMenuBar>(window, "MainMenu1");
    QList<QAction*> items = menuBar->actions();
    // The settings menu is hidden and has no items; the others follow in the table's order.
    auto* settings = control<QMenu>(window, "settings_menu");
    QVERIFY(settings->actions().isEmpty());
    // Either form of hiding will do: taken off the bar, or on it but invisible.
    QVERIFY(!items.contains(settings->menuAction()) || !settings->menuAction()->isVisible());
    items.removeAll(settings->menuAction());
    QCOMPARE(items.size(), 5);
    // Counts only the items on the bar, while i counts the table rows, which include the hidden
    // menu.
    int item = 0;
    for (int i = 0; i < bar.size(); ++i) {
        if (QString(bar[i].name) == "settings_menu")
            continue;
        QAction* action = items[item++];
        QCOMPARE(action->text(), QString(bar[i].caption));
        // An item that opens a menu is known by the menu's name, a plain item by its own.
        QCOMPARE(action->menu() != nullptr ? action->menu()->objectName() : action->objectName(),
                 QString(bar[i].name));
        if (action->menu() == nullptr)
            continue;
        const QList<QAction*> entries = action->menu()->actions();
        const QList<Entry>& expected = submenus[i];
        // Comparing the sizes first keeps expected[k] within its list.
        QCOMPARE(entries.size(), expected.size());
        for (int k = 0; k < entries.size(); ++k) {
            // An empty name in the table stands for a separator, which has no caption or shortcut
            // to compare.
            if (QString(expected[k].name).isEmpty()) {
                QVERIFY(entries[k]->isSeparator());
                continue;
            }
            QCOMPARE(entries[k]->objectName(), QString(expected[k].name));
            QCOMPARE(entries[k]->text(), QString(expected[k].caption));
            QCOMPARE(entries[k]->shortcut(), QKeySequence(QString(expected[k].shortcut)));
        }
    }
}

void TestMainForm::fileDialogSettings_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("mustExist");
    QTest::addColumn<bool>("asksToReplace");
    // Only this dialog and the one for analysis insist on an existing file, and only the picture's
    // save dialog asks before replacing one.
    QTest::newRow("open picture") << "open_BMP"
                                  << "OpenBMPDialog" << false << "Windows bitmap (*.bmp)"
                                  << "bmp" << true << false;
    QTest::newRow("save picture as") << "BMP1"
                                     << "SaveDialog1" << true << "Windows bitmap (*.bmp)"
                                     << "bmp" << false << true;
    QTest::newRow("open settings") << "open_SET"
                                   << "OpenSETDialog" << false << "Sample settings (*.set)"
                                   << "set" << false << false;
    QTest::newRow("save settings as") << "N2"
                                      << "SaveSET" << true << "Sample settings (*.set)"
                                      << "set" << false << false;
    QTest::newRow("open sound") << "open_WAV"
                                << "OpenDialog2" << false << "*.wav (*.wav)"
                                << "" << false << false;
    QTest::newRow("save sound as") << "WAV1"
                                   << "SaveWAVasDialog" << true << "Звуковые файлы (*.wav)"
                                   << "wav" << false << false;
    QTest::newRow("open a sound for analysis")
        << "open_sound_for_analysis"
        << "OpenSoundDialog" << false
        << "Звуковые файлы (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff *.aifc *.au *.snd "
           "*.caf *.w64 *.rf64)"
        << "" << true << false;
}

void TestMainForm::fileDialogSettings() {
    QFETCH(QString, action);
    QFETCH(QString, dialog);
    QFETCH(bool, save);
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QFETCH(bool, mustExist);
    QFETCH(bool, asksToReplace);
    WindowFixture f;
    TF1& window = *f.window;
    RecordingDialogs& dialogs = f.dialogs;
    // No answer is queued, so the dialog counts as cancelled and just its settings are recorded.
    control<QAction>(window, action.toLatin1().constData())->trigger(); // cancelled
    QCOMPARE(dialogs.shown.size(), 1);
    const ondulo::FileDialog& shown = dialogs.shown.front();
    QCOMPARE(shown.name, dialog);
    QCOMPARE(shown.kind, save ? ondulo::FileDialog::Kind::Save : ondulo::FileDialog::Kind::Open);
    QCOMPARE(shown.filter, filter);
    QCOMPARE(shown.defaultSuffix, suffix);
    QCOMPARE(shown.mustExist, mustExist);
    QCOMPARE(shown.confirmOverwrite, asksToReplace);
}

void TestMainForm::tabOrderAndRadioGroups() {
    WindowFixture f;
    TF1& window = *f.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Walks the focus with Tab from Start until it comes back to Start. The limit of 100 steps
    // ends the walk if it never does.
    const auto chain = [&] {
        QStringList names;
        QWidget* start = control<QPushButton>(window, "Start");
        start->setFocus();
        names << start->objectName();
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == start)
                break;
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    };
    QStringList order = chain();
    QCOMPARE(order.mid(0, 6), (QStringList{"Start", "Harm_quant", "Duration_text", "OpenBMP",
                                           "SaveBMPas", "ClearButton"}));
    // Each radio group is one stop, at its ticked button.
    QStringList radios;
    for (const QString& name : order)
        if (name.startsWith("RadioButton"))
            radios << name;
    QCOMPARE(radios, (QStringList{"RadioButton44100", "RadioButtonMono", "RadioButton16bit"}));

    // The arrow keys move inside a group and tick the button they reach, skipping disabled ones.
    auto* r44100 = control<QRadioButton>(window, "RadioButton44100");
    // Focus is set as if by Tab, and the arrow then moves to the button before it. The tick moves
    // along with the focus, so the settings change without a click.
    r44100->setFocus(Qt::TabFocusReason);
    QTest::keyClick(r44100, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("RadioButton22050"));
    QCOMPARE(window.SampleSettings().SampleRate, 22050);
    auto* mono = control<QRadioButton>(window, "RadioButtonMono");
    mono->setFocus(Qt::TabFocusReason);
    QTest::keyClick(mono, Qt::Key_Down);
    QCOMPARE(window.SampleSettings().Channels, 2);

    // The second walk must stop at the newly ticked buttons; the bit depth was not touched and
    // keeps its stop at 16.
    radios.clear();
    for (const QString& name : chain())
        if (name.startsWith("RadioButton"))
            radios << name;
    QCOMPARE(radios, (QStringList{"RadioButton22050", "RadioButtonStereo", "RadioButton16bit"}));
}

// Two ways for the picture step to fail: bytes that are no bitmap at all, and a proper bitmap cut
// in half, whose header is fine but whose pixels run out.
void TestMainForm::startupFailureInThePictureStep_data() {
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QString>("error");
    QTest::newRow("not a bitmap") << QByteArray(
                                         "plain text, not a picture at all, however long it is")
                                  << "Bitmap image is not valid.";
    const QByteArray whole = bmpBytes(24, 441, 100, [](int, int y) { return y == 30; });
    QTest::newRow("ends early") << whole.left(whole.size() / 2) << "Stream read error.";
}

void TestMainForm::startupFailureInThePictureStep() {
    QFETCH(QByteArray, picture);
    QFETCH(QString, error);
    // Only the picture is supplied, so the settings step succeeds and the sequence gets as far as
    // loading it.
    WindowFixture f([&](WorkFolder& folder) { writeFile(folder.path("default.bmp"), picture); });
    TF1& window = *f.window;
    RecordingDialogs& dialogs = f.dialogs;
    WorkFolder& folder = f.folder;
    QCOMPARE(dialogs.errors, QStringList{error});
    // The name is set before the load, so both name the file that failed; the rest is skipped.
    QCOMPARE(window.PictureFileName(), QString("default.bmp"));
    QCOMPARE(control<QLabel>(window, "BMP_name")->text(), QString("default.bmp"));
    QVERIFY(window.SoundFileName().isEmpty());
    QVERIFY(control<ondulo::PictureBox>(window, "BMP_sample")
                ->canvas()
                .isBlack(220, 0)); // the default Λ
    // Still enabled: disabling them comes after the picture step, which the failure cut short.
    QVERIFY(control<QPushButton>(window, "PauseBitBtn")->isEnabled());
    QVERIFY(control<QPushButton>(window, "StopBitBtn")->isEnabled());
    // The unreadable picture is left as it was, not replaced by a default one.
    QCOMPARE(readFile(folder.path("default.bmp")), picture);
}

void TestMainForm::toolkitTextsAreRussian() {
    // Installed here explicitly, so that the test does not depend on what an earlier one left
    // behind. The toolkit's own texts must be translated too, not just the program's.
    QVERIFY(ondulo::install_language(ondulo::Language::Russian));
    QMessageBox question(QMessageBox::Warning, QString(), QString(),
                         QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(question.button(QMessageBox::Yes)->text(), QString("&Да"));
    QCOMPARE(question.button(QMessageBox::No)->text(), QString("&Нет"));
    // The save dialog's question before replacing a file, and its captions.
    QCOMPARE(QCoreApplication::translate("QFileDialog",
                                         "%1 already exists.\nDo you want to replace it?"),
             QString("%1 уже существует.\nЗаменить его?"));
    // A translation is found by its context and exact source text, so these strings must match the
    // toolkit's own, including the ampersand that marks the shortcut letter.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Save As"), QString("Сохранить как"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), QString("&Имя файла:"));
}

void TestMainForm::plainBoxHasNoTitle() {
    // The box is only built, not opened, so the test can inspect it without waiting for someone to
    // close it.
    const auto box = ondulo::QtUserDialogs::plainBox("Выберите BMP-файл для обработки");
    // Blank: empty here, a space where the platform would put the program's name instead.
    QCOMPARE(box->windowTitle().trimmed(), QString());
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->parent(), nullptr);
    QCOMPARE(box->text(), QString("Выберите BMP-файл для обработки"));
}

QTEST_MAIN(TestMainForm)
#include "test_main_form.moc"

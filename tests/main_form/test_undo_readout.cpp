/*
 * Drives the main window with synthetic mouse strokes and key presses and checks three things it
 * reports back: the undo history, the readout over the picture, and the hints about the sound's
 * peak. The tests work through a fresh window made for each test, draw on its picture box, send
 * keys to the widget that has the focus, and then look at the canvas, the settings or the files in
 * the fixture's folder. Drawing moves the focus to the picture, so where a key goes depends on
 * what was clicked or focused before it. One test works on a picture history directly, without the
 * window's picture.
 */
#include "bmp_fixture.h"
#include "main_form/picture_box.h"
#include "picture/bitmap_file.h"
#include "window_fixture.h"
#include "window_mouse.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

// Registers the type with Qt's meta-type system, through which the data tables below store their
// key columns and QFETCH reads them back.
Q_DECLARE_METATYPE(QKeyCombination)

namespace {

// 441 columns, one per envelope node, and 100 rows, so one row stands for one per cent of level:
// the readout tests expect 100 % for black at y = 0, and a cursor at y = 20 reads 80 %.
QImage filled(QRgb color) {
    QImage image(441, 100, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Black along the top row only: every column at full height.
QImage topRow() {
    QImage image = filled(ondulo::Canvas::kWhite);
    for (int x = 0; x < 441; ++x)
        image.setPixel(x, 0, qRgb(0, 0, 0));
    return image;
}

} // namespace

// The three members at the end are rebuilt by init() for each test function and data row, so no
// drawing, setting or history step carries over from one to the next.
class TestUndoReadout : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void strokeUndoneAndRedone();
    void pausedStrokeIsOneStep();
    void clearUndone();
    void openStartsAFreshHistory();
    void keysInAnEditAreTheEdits();
    void drawingTakesTheKeysFromAnEdit();
    void enterAfterDrawingStarts();
    void keepsTheLast100Steps();
    void startWritesThePictureAfterUndo();
    void undoRestoresTheSavedBytes_data();
    void undoRestoresTheSavedBytes();
    void keysInTheMiddleOfAStroke_data();
    void keysInTheMiddleOfAStroke();
    void historyOfALargePictureStaysSmall();
    void newSoundIsOneStep_data();
    void newSoundIsOneStep();
    void lockedEnvelopeKeepsThePicture();
    void newSoundShowsTheRowSwitches();
    void readout_data();
    void readout();
    void readoutFollowsAndHides();
    void startHintPredictsThePeak_data();
    void startHintPredictsThePeak();
    void wrappedSamplesAreCounted_data();
    void wrappedSamplesAreCounted();

private:
    const ondulo::Canvas& canvas() const { return picture_->canvas(); }
    // The key goes to the widget that has the focus at that moment, not to the window. The same
    // Ctrl+Z is therefore the picture's undo after a stroke and the text's undo while an edit is
    // active, and a test has to set the focus it needs first.
    void keys(QKeyCombination combination) {
        QTest::keyClick(QApplication::focusWidget(), combination.key(),
                        combination.keyboardModifiers());
    }
    // One press, one move and one release: a straight line from the first point to the second,
    // which the history takes as a single step.
    void stroke(int x0, int y0, int x1, int y1) {
        mouse_->press(Qt::LeftButton, x0, y0);
        mouse_->move(x1, y1);
        mouse_->release(Qt::LeftButton, x1, y1);
    }
    static constexpr QKeyCombination kUndo{Qt::ControlModifier, Qt::Key_Z};
    static constexpr QKeyCombination kRedo{Qt::ControlModifier, Qt::Key_Y};
    static constexpr QKeyCombination kRedoShift{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z};

    std::unique_ptr<WindowFixture> f_;
    // Not owned: the picture box belongs to the window inside f_, and init() looks it up again for
    // each new window.
    ondulo::PictureBox* picture_ = nullptr;
    // Declared after f_, so that it is also destroyed before the window it was built on.
    std::unique_ptr<Mouse> mouse_;
};

void TestUndoReadout::init() {
    f_ = std::make_unique<WindowFixture>();
    f_->window->show();
    // QApplication::focusWidget() is null while no window of the application is active, and keys()
    // would then have no target. A failure here makes Qt Test skip the test function.
    QVERIFY(QTest::qWaitForWindowActive(f_->window.get()));
    picture_ = f_->get<ondulo::PictureBox>("BMP_sample");
    mouse_ = std::make_unique<Mouse>(*f_->window, picture_);
    // Tests that send a key before drawing rely on this starting focus.
    QCOMPARE(QApplication::focusWidget(), f_->get<QPushButton>("Start"));
}

void TestUndoReadout::cleanup() {
    // The mouse was built on the window and the picture, so it goes first and the fixture that
    // owns both goes after it.
    mouse_.reset();
    f_.reset();
}

// Also covers both redo shortcuts and the two ends of the history, where a further undo or redo
// has to leave the picture as it is. The point (50, 50) lies on the stroke, and (220, 0) is the
// apex of the starting picture.
void TestUndoReadout::strokeUndoneAndRedone() {
    stroke(10, 50, 100, 50);
    QVERIFY(canvas().isBlack(50, 50));
    keys(kUndo);
    QVERIFY(!canvas().isBlack(50, 50));
    QVERIFY(canvas().isBlack(220, 0)); // the Λ stays
    keys(kRedo);
    QVERIFY(canvas().isBlack(50, 50));
    keys(kUndo);
    keys(kRedoShift);
    QVERIFY(canvas().isBlack(50, 50));
    keys(kRedo); // nothing more to redo
    keys(kUndo);
    keys(kUndo); // nothing more to undo
    QVERIFY(!canvas().isBlack(50, 50));
    QVERIFY(canvas().isBlack(220, 0));
}

// The two points checked lie on either side of the pause, x = 30 before it and x = 100 after it.
// One undo has to clear both, so holding Shift must not split the stroke into two steps.
void TestUndoReadout::pausedStrokeIsOneStep() {
    mouse_->press(Qt::LeftButton, 10, 60);
    mouse_->move(50, 60);
    mouse_->move(80, 70, Qt::ShiftModifier); // a pause: nothing drawn
    mouse_->move(120, 60);
    mouse_->release(Qt::LeftButton, 120, 60);
    QVERIFY(canvas().isBlack(30, 60));
    QVERIFY(canvas().isBlack(100, 60));
    keys(kUndo);
    QVERIFY(!canvas().isBlack(30, 60));
    QVERIFY(!canvas().isBlack(100, 60));
    // An erasing stroke is a step of its own.
    f_->window->document().replacePicture({filled(ondulo::Canvas::kBlack), {}});
    // No move between press and release: a single click of the eraser already changes pixels and
    // counts as a step. The picture was made black first so that the erased spot can be seen.
    mouse_->press(Qt::RightButton, 200, 50);
    mouse_->release(Qt::RightButton, 200, 50);
    QVERIFY(!canvas().isBlack(200, 50));
    keys(kUndo);
    QVERIFY(canvas().isBlack(200, 50));
}

void TestUndoReadout::clearUndone() {
    QTest::mouseClick(f_->get<QPushButton>("ClearButton"), Qt::LeftButton);
    QVERIFY(!canvas().isBlack(220, 0));
    // The button just clicked may hold the focus. Giving it to «Старт» fixes where the keys go,
    // and shows that undo works without the picture having the focus.
    f_->get<QPushButton>("Start")->setFocus();
    keys(kUndo);
    QVERIFY(canvas().isBlack(220, 0));
    keys(kRedo);
    QVERIFY(!canvas().isBlack(220, 0));
}

// The file has black in row 30 alone. If the old history survived the opening, Ctrl+Z would bring
// back pixels of the former picture, which is why its stroke at (50, 50) and its apex at (220, 0)
// are both checked for absence.
void TestUndoReadout::openStartsAFreshHistory() {
    stroke(10, 50, 100, 50);
    writeFile(f_->folder.path("row.bmp"),
              bmpBytes(24, 441, 100, [](int, int y) { return y == 30; }));
    f_->window->openFiles({"row.bmp"});
    keys(kUndo); // nothing to undo in the opened picture
    QVERIFY(canvas().isBlack(200, 30));
    QVERIFY(!canvas().isBlack(50, 50));
    QVERIFY(!canvas().isBlack(220, 0));
    // Saving does not touch the history.
    stroke(10, 80, 100, 80);
    f_->window->SaveBMPClick();
    keys(kUndo);
    QVERIFY(!canvas().isBlack(50, 80));
}

void TestUndoReadout::keysInAnEditAreTheEdits() {
    stroke(10, 50, 100, 50);
    auto* edit = f_->get<QLineEdit>("Edit1");
    edit->setFocus();
    // Puts the cursor at the end with nothing selected, so the typed digit is appended: 440
    // becomes 4405 rather than being replaced.
    edit->end(false);
    QTest::keyClicks(edit, "5");
    QCOMPARE(edit->text(), QString("4405"));
    keys(kUndo);
    QCOMPARE(edit->text(), QString("440"));
    QVERIFY(canvas().isBlack(50, 50)); // the picture kept its stroke
    keys(kRedoShift);
    QCOMPARE(edit->text(), QString("4405"));
    QVERIFY(canvas().isBlack(50, 50));
}

// A press on the picture takes the keys from the edit that had them: Ctrl+Z after drawing
// takes the stroke back, not the typing; Tab still passes the picture by.
void TestUndoReadout::drawingTakesTheKeysFromAnEdit() {
    auto* edit = f_->get<QLineEdit>("Edit1");
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, "5");
    stroke(10, 50, 100, 50);
    QCOMPARE(QApplication::focusWidget(), picture_);
    keys(kUndo);
    QVERIFY(!canvas().isBlack(50, 50));
    QCOMPARE(edit->text(), QString("4405"));
    // The typed frequency has reached the settings and stays there: undoing the stroke takes back
    // the picture's change and leaves the later state of the panel alone.
    QCOMPARE(f_->window->SampleSettings().Harmonics[0].Frequency, 4405);
    QVERIFY(!(picture_->focusPolicy() & Qt::TabFocus));
}

// After a stroke the picture has the keyboard for the undo keys, and Enter still clicks
// «Старт», as it does when «Старт» has the focus at start-up.
void TestUndoReadout::enterAfterDrawingStarts() {
    const QByteArray before = readFile(f_->folder.path("default.wav"));
    stroke(10, 10, 440, 10);
    QCOMPARE(QApplication::focusWidget(), picture_);
    QTest::keyClick(picture_, Qt::Key_Return);
    const QByteArray drawn = readFile(f_->folder.path("default.wav"));
    QVERIFY(!drawn.isEmpty() && drawn != before);
    QVERIFY(canvas().isBlack(100, 10));
    keys(kUndo);
    QVERIFY(!canvas().isBlack(100, 10));
    // The keypad's Enter is a different key code from Return, so it is tested separately. The undo
    // has changed the picture since the last sound, so a file that differs from `drawn` proves
    // that the sound was written again.
    QSignalSpy enter(picture_, &ondulo::PictureBox::enterPressed);
    QTest::keyClick(picture_, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(enter.count(), 1);
    QVERIFY(readFile(f_->folder.path("default.wav")) != drawn);
}

// 101 strokes at x = 10, 13, ... 310 are followed by 101 undos. The history holds 100 steps, so
// the strokes for k = 100 down to 1 are taken back, the last undo finds nothing, and the line at x
// = 10 remains.
void TestUndoReadout::keepsTheLast100Steps() {
    f_->window->document().replacePicture({filled(ondulo::Canvas::kWhite), {}});
    for (int k = 0; k <= 100; ++k)
        stroke(10 + 3 * k, 5, 10 + 3 * k, 95); // 101 vertical lines
    for (int k = 0; k <= 100; ++k)
        keys(kUndo);
    QVERIFY(canvas().isBlack(10, 50)); // the first stroke is no longer in the history
    for (int k = 1; k <= 100; ++k)
        QVERIFY2(!canvas().isBlack(10 + 3 * k, 50), qPrintable(QString::number(k)));
}

// Compares whole sound files: the same picture and settings have to give the same bytes, so the
// sound after an undo equals the one written before the stroke. The redone stroke is then looked
// for in the saved bitmap.
void TestUndoReadout::startWritesThePictureAfterUndo() {
    f_->window->StartClick();
    const QByteArray untouched = readFile(f_->folder.path("default.wav"));
    stroke(0, 10, 440, 10);
    f_->window->StartClick();
    const QByteArray drawn = readFile(f_->folder.path("default.wav"));
    QVERIFY(drawn != untouched);
    f_->get<QPushButton>("Start")->setFocus();
    keys(kUndo);
    f_->window->StartClick();
    QCOMPARE(readFile(f_->folder.path("default.wav")), untouched);
    keys(kRedo);
    f_->window->SaveBMPClick();
    QVERIFY(ondulo::Canvas(ondulo::load_bitmap(f_->folder.path("default.bmp"))).isBlack(200, 10));
}

// One picture, a black row at y = 30, in different bitmap layouts: colour depths, a short palette,
// bit fields and run lengths. The last row instead takes a file with transparent rows at its top.
void TestUndoReadout::undoRestoresTheSavedBytes_data() {
    QTest::addColumn<QByteArray>("file");
    const auto row30 = [](int, int y) { return y == 30; };
    for (const int bits : {1, 4, 8, 16, 24, 32})
        QTest::addRow("%d bits", bits) << bmpBytes(bits, 441, 100, row30);
    QTest::newRow("8 bits, short palette")
        << bmpBytes(BmpLayout{8, 441, 100, 3, BmpLayout::Rgb}, row30);
    QTest::newRow("16 bits, 5-6-5")
        << bmpBytes(BmpLayout{16, 441, 100, 0, BmpLayout::BitFields}, row30);
    QTest::newRow("8 bits, run lengths")
        << bmpBytes(BmpLayout{8, 441, 100, 0, BmpLayout::Rle8}, row30);
    QTest::newRow("4 bits, run lengths")
        << bmpBytes(BmpLayout{4, 441, 100, 0, BmpLayout::Rle4}, row30);
    QTest::newRow("32 bits, transparent rows") << transparentTop();
}

void TestUndoReadout::undoRestoresTheSavedBytes() {
    QFETCH(QByteArray, file);
    writeFile(f_->folder.path("pic.bmp"), file);
    f_->window->openFiles({"pic.bmp"});
    QCOMPARE(f_->dialogs.errors, QStringList{});
    // The reference is the window's own first save, not the file as it was built. What is compared
    // later is save against save, so it does not matter if saving lays the file out differently
    // from the input.
    f_->window->SaveBMPClick();
    const QByteArray first = readFile(f_->folder.path("pic.bmp"));
    stroke(10, 5, 400, 60);                  // across the transparent rows
    mouse_->press(Qt::RightButton, 200, 30); // and an erasing one over the black row
    mouse_->move(260, 32);
    mouse_->release(Qt::RightButton, 260, 32);
    f_->window->SaveBMPClick();
    QVERIFY(readFile(f_->folder.path("pic.bmp")) != first);
    // Two undos for two steps: the eraser's stroke first, then the line.
    keys(kUndo);
    keys(kUndo);
    f_->window->SaveBMPClick();
    QCOMPARE(readFile(f_->folder.path("pic.bmp")), first);
}

void TestUndoReadout::keysInTheMiddleOfAStroke_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QKeyCombination>("key");
    QTest::newRow("Ctrl+Z, left") << Qt::LeftButton << kUndo;
    QTest::newRow("Ctrl+Y, left") << Qt::LeftButton << kRedo;
    QTest::newRow("Ctrl+Z, right") << Qt::RightButton << kUndo;
    QTest::newRow("Ctrl+Y, right") << Qt::RightButton << kRedo;
}

// A key in the middle of a stroke ends the stroke's step there and acts on it; the rest of the
// stroke is a step of its own. Nothing drawn belongs to no step, and nothing undone comes back
// over newer drawing.
void TestUndoReadout::keysInTheMiddleOfAStroke() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(QKeyCombination, key);
    f_->window->document().replacePicture({filled(ondulo::Canvas::kWhite), {}});
    // A copy of the image, as are the snapshots below; they keep their pixels while the canvas
    // goes on changing.
    const QImage blank = canvas().image();
    // 15 lines, at y = 20, 24, ... 76, each a step.
    for (int y = 20; y < 80; y += 4)
        stroke(10, y, 430, y); // something for the eraser
    stroke(50, 90, 400, 10);   // then undone: it could be redone
    keys(kUndo);
    const QImage before = canvas().image();

    mouse_->press(button, 100, 30);
    mouse_->move(200, 50);
    // The button is still down here. For Ctrl+Z this takes back the part just drawn; for Ctrl+Y
    // there is nothing to redo, because that part has already replaced the undone stroke in the
    // history.
    keys(key);
    const QImage atKey = canvas().image();
    mouse_->move(300, 70);
    mouse_->release(button, 300, 70);
    const QImage after = canvas().image();
    QVERIFY(after != atKey);

    keys(kUndo); // the rest of the stroke alone
    QCOMPARE(canvas().image(), atKey);
    keys(kRedo);
    QCOMPARE(canvas().image(), after);
    // More than enough to empty the history: 15 lines and at most two parts of the interrupted
    // stroke make 17 steps, and the surplus presses do nothing. Reaching `blank` proves that no
    // drawn pixel was left outside a step.
    for (int k = 0; k < 30; ++k)
        keys(kUndo);
    QCOMPARE(canvas().image(), blank);
    for (int k = 0; k < 30; ++k)
        keys(kRedo);
    // The undone stroke did not come back: drawing since cleared what could be redone.
    QCOMPARE(canvas().image(), after);
    QVERIFY(before != after);
}

// begin() is called before the canvas changes and end() after it, so a step can be made from the
// difference between the two states. The 151 steps recorded here exceed the limit, which leaves
// 100.
void TestUndoReadout::historyOfALargePictureStaysSmall() {
    ondulo::Canvas large(filled(ondulo::Canvas::kWhite).scaled(2000, 1500));
    ondulo::PictureHistory history;
    ondulo::WholeSound sound;
    for (int k = 0; k < 150; ++k) {
        history.begin(large);
        large.moveTo(k, 0);
        large.lineTo(k + 50, 1499);
        history.end(large);
    }
    history.begin(large);
    // The corners lie outside the 2000 by 1500 picture on all sides, so no edge row or column is
    // left out.
    large.rectangle(-1, -1, 2001, 1501); // a clear of the whole picture
    history.end(large);
    QCOMPARE(history.undoCount(), std::size_t(100));
    // 100 full copies would take 1.2 GB; what changed, compressed, takes well under 4 MB.
    QVERIFY2(history.memoryUsed() < 4 * 1024 * 1024,
             qPrintable(QString::number(history.memoryUsed())));
    // Takes back the clear, after which the last line, drawn from (149, 0), has to be there again.
    QVERIFY(history.undo(large, sound));
    QVERIFY(large.isBlack(149, 0));
}

void TestUndoReadout::newSoundIsOneStep_data() {
    QTest::addColumn<QKeyCombination>("command");
    QTest::newRow("random sound") << QKeyCombination(Qt::ControlModifier, Qt::Key_R);
    QTest::newRow("mutation") << QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier,
                                                 Qt::Key_R);
}

// Randomise and mutate change the picture and the settings, shown in the panel, and one
// undo takes both back; a redo does both again.
void TestUndoReadout::newSoundIsOneStep() {
    QFETCH(QKeyCombination, command);
    stroke(10, 50, 100, 50);
    const QImage before = canvas().image();
    // Copies, since the window's settings change with the next command.
    const ondulo::SampleSettings settingsBefore = f_->window->SampleSettings();
    keys(command);
    const QImage after = canvas().image();
    const ondulo::SampleSettings settingsAfter = f_->window->SampleSettings();
    QVERIFY(after != before);
    QVERIFY(settingsAfter != settingsBefore);
    auto* frequency = f_->get<QLineEdit>("Edit1");
    // The edit is compared with the settings after each change, because an undo that restored the
    // settings without refreshing the panel would leave a stale number on show.
    QCOMPARE(frequency->text(), QString::number(settingsAfter.Harmonics[0].Frequency));
    keys(kUndo);
    QCOMPARE(canvas().image(), before);
    QVERIFY(f_->window->SampleSettings() == settingsBefore);
    QCOMPARE(frequency->text(), QString::number(settingsBefore.Harmonics[0].Frequency));
    keys(kRedo);
    QCOMPARE(canvas().image(), after);
    QVERIFY(f_->window->SampleSettings() == settingsAfter);
    keys(kUndo);
    // Strokes and new sounds share one history and are undone in the reverse order of their
    // making.
    keys(kUndo); // the stroke before it
    QVERIFY(!canvas().isBlack(50, 50));
}

// A row switched off: a new sound switches its rows on, and the switch shows it; an undo
// shows it off again.
void TestUndoReadout::newSoundShowsTheRowSwitches() {
    auto* second = f_->get<QCheckBox>("EditEnabler2");
    // The row numbered 2 in the panel is index 1 in the settings.
    second->click();
    QCOMPARE(f_->window->SampleSettings().Harmonics[1].Enabled, 0);
    keys(QKeyCombination(Qt::ControlModifier, Qt::Key_R));
    QCOMPARE(f_->window->SampleSettings().Harmonics[1].Enabled, 1);
    QVERIFY(second->isChecked());
    keys(kUndo);
    QCOMPARE(f_->window->SampleSettings().Harmonics[1].Enabled, 0);
    QVERIFY(!second->isChecked());
}

// With the envelope locked, a random sound and a mutation both have to leave the picture alone.
// The stroke comes first so that a picture reset to its starting shape would be noticed too.
void TestUndoReadout::lockedEnvelopeKeepsThePicture() {
    stroke(10, 50, 100, 50);
    const QImage before = canvas().image();
    auto* lock = f_->window->findChild<QMenu*>("sound_menu")->findChild<QMenu*>();
    QVERIFY(lock != nullptr);
    // The lock is found by its visible text, so this loop has to follow a change of the menu's
    // wording; with no match nothing would be locked and the comparisons below would be expected
    // to fail.
    for (QAction* action : f_->window->findChildren<QAction*>())
        if (action->text() == QStringLiteral("Огибающая"))
            action->setChecked(true);
    keys(QKeyCombination(Qt::ControlModifier, Qt::Key_R));
    QCOMPARE(canvas().image(), before);
    keys(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R));
    QCOMPARE(canvas().image(), before);
}

// The node is the x coordinate, the level comes from the black pixels of that column, and the
// cursor's height is 100 - y. At (110, 20) the column is halfway up the rise to the apex at 220,
// hence 50 %, while the cursor stands at 80 %.
void TestUndoReadout::readout_data() {
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("text");
    QTest::newRow("apex of the Λ") << false << QPoint(220, 50)
                                   << "Узел 220\nУровень огибающей: 100 %\nВысота курсора: 50 "
                                      "%\nF5 — прослушать, ничего не записывая";
    QTest::newRow("middle of the rise") << false << QPoint(110, 20)
                                        << "Узел 110\nУровень огибающей: 50 %\nВысота курсора: 80 "
                                           "%\nF5 — прослушать, ничего не записывая";
    // An empty column reads as level 0, and the cursor's height is still given: 100 - 9 = 91 %.
    QTest::newRow("no black pixel") << true << QPoint(5, 9)
                                    << "Узел 5\nУровень огибающей: 0 %\nВысота курсора: 91 %\nF5 — "
                                       "прослушать, ничего не записывая";
}

void TestUndoReadout::readout() {
    QFETCH(bool, cleared);
    QFETCH(QPoint, at);
    QFETCH(QString, text);
    if (cleared)
        f_->window->ClearButtonClick();
    QCOMPARE(picture_->readout(at), text);
}

void TestUndoReadout::readoutFollowsAndHides() {
    mouse_->move(220, 50);
    // The tooltip need not be up as soon as the move returns, so the QTRY macros keep running the
    // event loop until the condition holds or the time is out.
    QTRY_COMPARE(QToolTip::text(), picture_->readout(QPoint(220, 50)));
    mouse_->move(100, 80);
    QTRY_COMPARE(QToolTip::text(), picture_->readout(QPoint(100, 80)));
    // Never during a stroke.
    mouse_->press(Qt::LeftButton, 100, 80);
    mouse_->move(150, 80);
    QTRY_VERIFY(!QToolTip::isVisible());
    mouse_->release(Qt::LeftButton, 150, 80);
    // Gone when the pointer leaves the picture.
    mouse_->move(200, 50);
    QTRY_VERIFY(QToolTip::isVisible());
    // The leave event is sent by hand, straight to the picture, in place of a pointer that really
    // moves off it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(picture_, &leave);
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestUndoReadout::startHintPredictsThePeak_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("hint");
    QTest::newRow("one row of 20 %")
        << 1 << 15
        << "Наибольшая сумма гармоник: 20 % полной шкалы\nF5 — прослушать, ничего не записывая";
    QTest::newRow("20 % and 15 %")
        << 2 << 15
        << "Наибольшая сумма гармоник: 35 % полной шкалы\nF5 — прослушать, ничего не записывая";
    // The amplitudes are added without their signs, as the rows may peak together: 20 + 90 = 110
    // %, which is over full scale and brings the warning. A signed sum of -70 % would have missed
    // it.
    QTest::newRow("20 % and -90 %")
        << 2 << -90
        << "Наибольшая сумма гармоник: 110 % полной шкалы\nВнимание: сумма выйдет за "
           "пределы выборки, выборки «перевернутся», и звук будет искажён\nF5 — прослушать, ничего "
           "не записывая";
}

void TestUndoReadout::startHintPredictsThePeak() {
    QFETCH(int, count);
    QFETCH(int, second);
    QFETCH(QString, hint);
    f_->window->document().setHarmonicCount(count);
    // Set even when the count is 1, where the second row must not enter the sum: the expected hint
    // stays at 20 %.
    f_->window->document().setRow(1, ondulo::SoundDocument::RowField::Amplitude, second);
    QCOMPARE(f_->window->startHint(), hint);
    // A lower picture lowers it: half height.
    f_->window->document().replacePicture(
        ondulo::decode_bitmap(bmpBytes(24, 441, 100, [](int, int y) { return y == 50; })));
    // Integer division drops the fraction: 20 % and 15 % at half height give 35 * 50 / 100 = 17.
    // With -90 the result is 55, and with one row 10.
    QVERIFY(f_->window->startHint().startsWith(
        QString("Наибольшая сумма гармоник: %1 %")
            .arg((20 + std::abs(second) * (count > 1 ? 1 : 0)) * 50 / 100)));
    // The caption stays as laid out.
    QCOMPARE(f_->get<QPushButton>("Start")->text(), QString("Старт"));
}

void TestUndoReadout::wrappedSamplesAreCounted_data() {
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("hint");
    // 8000 Hz, 1 s: 7938 frames; two rows whose sine is 1 at every frame over a full envelope
    // that rises across the first node's 18 frames.
    QTest::newRow("150 %")
        << 50
        << "Переполнение: у 7925 из 7938 выборок сумма гармоник вышла за пределы и "
           "«перевернулась» (пик 150 % полной шкалы), звук искажён";
    // 100 - 50 = 50 % of full scale, so nothing wraps and the tooltip has to be empty.
    QTest::newRow("in range") << -50 << "";
}

// In the first data row the sum at frame k of the rise is 150 * k / 18 per cent. Frames 0 to 12
// stay at or below 100 %, so 13 frames are in range and 7938 - 13 = 7925 wrap.
void TestUndoReadout::wrappedSamplesAreCounted() {
    QFETCH(int, second);
    QFETCH(QString, hint);
    f_->window->document().replacePicture({topRow(), {}});
    ondulo::SoundDocument& document = f_->window->document();
    using Field = ondulo::SoundDocument::RowField;
    document.setSampleRate(8000);
    document.setHarmonicCount(2);
    for (const auto& [row, level] : {std::pair{0, 100}, std::pair{1, second}}) {
        // With frequency 0 the phase does not advance, and at 90 degrees the sine is 1, so each
        // row adds its full amplitude at every frame and the sum follows the envelope alone.
        document.setRow(row, Field::Frequency, 0);
        document.setRow(row, Field::Amplitude, level);
        document.setRow(row, Field::Phase, 90);
        document.setRowEnabled(row, true);
    }
    f_->window->StartClick();
    auto* label = f_->get<QLabel>("TactsLabel");
    QCOMPARE(label->text(), QString("сгенерировано выборок: 7938"));
    QCOMPARE(label->toolTip(), hint);
}

QTEST_MAIN(TestUndoReadout)
#include "test_undo_readout.moc"

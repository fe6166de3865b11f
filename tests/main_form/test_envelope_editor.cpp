#include "main_form/picture_box.h"
#include "picture/canvas.h"
#include "window_fixture.h"
#include "window_mouse.h"

#include <QPushButton>
#include <QWindow>
#include <QtTest>

namespace {

QImage filled(QRgb color) {
    QImage image(441, 100, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

int blackIn(const ondulo::Canvas& c, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += c.isBlack(x, y) ? 1 : 0;
    return n;
}

} // namespace

class TestEnvelopeEditor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clickWithoutMoveChangesNothing();
    void strokeOmitsItsEndPoint();
    void rightClickLeavesOneDisc();
    void modifierPausesAStroke();
    void strokeLeavingAndComingBack();
    void pressOnTheMarkerStartsNoStroke();
    void middleButtonNeitherDrawsNorStarts();
    void rightStrokeReleasedOutsideGoesOn();
    void releaseOverThePictureEndsIt();
    void clearWhitensWhateverThePen();
    void startSynthesisesTheDrawing();

private:
    const ondulo::Canvas& canvas() const { return picture_->canvas(); }

    std::unique_ptr<WindowFixture> f_;
    ondulo::PictureBox* picture_ = nullptr;
    std::unique_ptr<Mouse> mouse_;
};

void TestEnvelopeEditor::init() {
    f_ = std::make_unique<WindowFixture>();
    f_->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f_->window.get()));
    f_->window->DirectPlayTimer().stop(); // the marker stays over columns 0..2
    picture_ = f_->get<ondulo::PictureBox>("BMP_sample");
    f_->window->document().replacePicture({filled(ondulo::Canvas::kWhite), {}});
    mouse_ = std::make_unique<Mouse>(*f_->window, picture_);
}

void TestEnvelopeEditor::cleanup() {
    mouse_.reset();
    f_.reset();
}

void TestEnvelopeEditor::clickWithoutMoveChangesNothing() {
    f_->window->document().replacePicture(
        {f_->get<ondulo::PictureBox>("BMP_sample")->canvas().image(), {}}); // fresh pen
    mouse_->click(Qt::LeftButton, 30, 50);
    QCOMPARE(blackIn(canvas(), 0, 440, 0, 99), 0);
    QVERIFY(!f_->window->DrawingActive());
}

void TestEnvelopeEditor::strokeOmitsItsEndPoint() {
    mouse_->press(Qt::LeftButton, 10, 50);
    QVERIFY(f_->window->DrawingActive());
    mouse_->move(20, 50);
    QCOMPARE(blackIn(canvas(), 10, 19, 50, 50), 10);
    QVERIFY(!canvas().isBlack(20, 50));
    QCOMPARE(blackIn(canvas(), 0, 440, 0, 99), 10);
    mouse_->move(30, 50); // the stroke goes on from (20, 50)
    QVERIFY(canvas().isBlack(20, 50));
    mouse_->release(Qt::LeftButton, 30, 50);
    QVERIFY(!f_->window->DrawingActive());
    QVERIFY(!canvas().isBlack(30, 50));
}

void TestEnvelopeEditor::rightClickLeavesOneDisc() {
    f_->window->document().replacePicture({filled(ondulo::Canvas::kBlack), {}});
    mouse_->click(Qt::RightButton, 100, 50);
    for (int i = 96; i <= 103; ++i) {
        QVERIFY(!canvas().isBlack(i, 50));
        QVERIFY(!canvas().isBlack(100, i - 50));
    }
    QVERIFY(canvas().isBlack(95, 50));
    QVERIFY(canvas().isBlack(104, 50));
    QVERIFY(canvas().isBlack(100, 45));
    QVERIFY(canvas().isBlack(100, 54));
    const int white = 441 * 100 - blackIn(canvas(), 0, 440, 0, 99);
    QVERIFY2(white > 40 && white < 64, qPrintable(QString::number(white))); // a disc, not a square
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 441; ++x)
            QCOMPARE(canvas().image().pixel(x, y) == ondulo::Canvas::kWhite,
                     !canvas().isBlack(x, y));
}

void TestEnvelopeEditor::modifierPausesAStroke() {
    mouse_->press(Qt::LeftButton, 10, 10);
    mouse_->move(20, 10);
    mouse_->move(30, 40, Qt::ControlModifier);
    mouse_->move(40, 70, Qt::ShiftModifier);
    QCOMPARE(blackIn(canvas(), 0, 440, 11, 99), 0);
    mouse_->move(40, 10); // Ctrl released: a straight line from the last point reached
    QCOMPARE(blackIn(canvas(), 10, 39, 10, 10), 30);
    QCOMPARE(blackIn(canvas(), 0, 440, 0, 99), 30);
    // A right press during the stroke puts a disc at the press point; moving with both
    // buttons held draws nothing; releasing either button ends the stroke.
    mouse_->press(Qt::RightButton, 40, 10);
    QVERIFY(!canvas().isBlack(38, 10));
    mouse_->move(60, 60);
    QCOMPARE(blackIn(canvas(), 41, 440, 11, 99), 0);
    mouse_->release(Qt::RightButton, 60, 60);
    QVERIFY(!f_->window->DrawingActive());
    mouse_->move(80, 60);
    QCOMPARE(blackIn(canvas(), 41, 440, 11, 99), 0);
    mouse_->release(Qt::LeftButton, 80, 60);
}

void TestEnvelopeEditor::strokeLeavingAndComingBack() {
    mouse_->press(Qt::LeftButton, 400, 50);
    mouse_->move(500, 50);
    mouse_->move(420, 60);
    mouse_->release(Qt::LeftButton, 420, 60);
    QCOMPARE(blackIn(canvas(), 400, 440, 50, 50), 41); // clipped at the right edge
    QVERIFY(blackIn(canvas(), 421, 440, 51, 59) > 0);  // the way back inside
    QCOMPARE(canvas().image().size(), QSize(441, 100));
}

void TestEnvelopeEditor::pressOnTheMarkerStartsNoStroke() {
    mouse_->press(Qt::LeftButton, 1, 50);
    QVERIFY(!f_->window->DrawingActive());
    mouse_->move(30, 50);
    mouse_->release(Qt::LeftButton, 30, 50);
    QCOMPARE(blackIn(canvas(), 0, 440, 0, 99), 0);
    // A stroke begun elsewhere draws across those columns.
    mouse_->press(Qt::LeftButton, 10, 20);
    mouse_->move(0, 20);
    mouse_->release(Qt::LeftButton, 0, 20);
    QCOMPARE(blackIn(canvas(), 1, 10, 20, 20), 10);
}

void TestEnvelopeEditor::middleButtonNeitherDrawsNorStarts() {
    mouse_->press(Qt::MiddleButton, 10, 50);
    QVERIFY(!f_->window->DrawingActive());
    mouse_->move(30, 50);
    mouse_->release(Qt::MiddleButton, 30, 50);
    QCOMPARE(blackIn(canvas(), 0, 440, 0, 99), 0);
    // Its release over the picture ends a stroke.
    mouse_->press(Qt::RightButton, 50, 50); // erases nothing: the picture is white
    QVERIFY(f_->window->DrawingActive());
    mouse_->click(Qt::MiddleButton, 50, 50);
    QVERIFY(!f_->window->DrawingActive());
    mouse_->release(Qt::RightButton, 50, 50);
}

void TestEnvelopeEditor::rightStrokeReleasedOutsideGoesOn() {
    f_->window->document().replacePicture({filled(ondulo::Canvas::kBlack), {}});
    mouse_->press(Qt::RightButton, 200, 50);
    mouse_->move(1, 50); // over the marker, which takes the move
    QVERIFY(canvas().isBlack(4, 50));
    mouse_->move(200, 150);                     // outside: not reported
    mouse_->release(Qt::RightButton, 200, 150); // nor is the release
    QVERIFY(f_->window->DrawingActive());
    QVERIFY(canvas().isBlack(200, 96));
    // The right button pressed somewhere else, held over the picture, erases there: the
    // stroke was never ended.
    mouse_->press(Qt::RightButton, 300, 150);
    mouse_->move(300, 50);
    QVERIFY(!canvas().isBlack(300, 50));
    mouse_->move(310, 150); // off the picture again: nothing
    QVERIFY(canvas().isBlack(310, 96));
    mouse_->release(Qt::RightButton, 310, 150);
}

void TestEnvelopeEditor::releaseOverThePictureEndsIt() {
    f_->window->document().replacePicture({filled(ondulo::Canvas::kBlack), {}});
    mouse_->press(Qt::RightButton, 200, 50);
    mouse_->move(200, 150);
    mouse_->release(Qt::RightButton, 200, 150); // outside: not reported
    QVERIFY(f_->window->DrawingActive());
    // Pressed on a control below the picture, moved over it and released there: the release
    // is reported, and the stroke ends.
    mouse_->press(Qt::RightButton, 300, 150);
    mouse_->move(300, 50);
    QVERIFY(!canvas().isBlack(300, 50));
    mouse_->release(Qt::RightButton, 300, 50);
    QVERIFY(!f_->window->DrawingActive());
    mouse_->press(Qt::RightButton, 350, 150);
    mouse_->move(350, 50);
    mouse_->release(Qt::RightButton, 350, 150);
    QVERIFY(canvas().isBlack(350, 50)); // erased nothing
}

void TestEnvelopeEditor::clearWhitensWhateverThePen() {
    f_->window->document().replacePicture({filled(ondulo::Canvas::kBlack), {}});
    auto* clear = f_->get<QPushButton>("ClearButton");
    mouse_->click(Qt::RightButton, 100, 50); // the pen is white now
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(blackIn(canvas(), 0, 440, 0, 99), 0);
    mouse_->press(Qt::LeftButton, 10, 10); // the pen is black now
    mouse_->move(50, 50);
    mouse_->release(Qt::LeftButton, 50, 50);
    QVERIFY(blackIn(canvas(), 0, 440, 0, 99) > 0);
    QTest::mouseClick(clear, Qt::LeftButton);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 441; ++x)
            QCOMPARE(canvas().image().pixel(x, y), ondulo::Canvas::kWhite);
    QCOMPARE(f_->window->PictureFileName(), QString("default.bmp"));
}

void TestEnvelopeEditor::startSynthesisesTheDrawing() {
    mouse_->press(Qt::LeftButton, 100, 30);
    mouse_->move(100, 31); // one pixel: (100, 30), level 70
    mouse_->release(Qt::LeftButton, 100, 31);
    f_->window->StartClick();
    QVERIFY(f_->dialogs.errors.isEmpty());
    QCOMPARE(int(f_->window->EnvelopeNodes()[100]), 70 * 32767 / 100);
    QCOMPARE(int(f_->window->EnvelopeNodes()[99]), 0);
    QCOMPARE(int(f_->window->EnvelopeNodes()[101]), 0);
    // Node 100 sounds between frames 10000 and 10200; the rest is silence.
    const QByteArray wav = readFile(f_->folder.path("default.wav"));
    QCOMPARE(wav.size(), 58 + 88200);
    const QByteArray samples = wav.mid(58);
    QVERIFY(samples.left(2 * 10000).count('\0') == 2 * 10000);
    QVERIFY(samples.mid(2 * 10000, 2 * 200).count('\0') < 2 * 100);
    QVERIFY(samples.mid(2 * 10200).count('\0') == samples.size() - 2 * 10200);
}

QTEST_MAIN(TestEnvelopeEditor)
#include "test_envelope_editor.moc"

/*
 * Checks how the main window opens, saves and names its picture files. A test builds bitmap bytes,
 * writes them into the fixture's folder, queues the path as the answer to the next file dialog and
 * calls the window's click handler. It then compares the recorded dialogs and errors, the canvas,
 * the name label and the files on disk. The answer has to be queued before the click, because a
 * dialog with no answer waiting counts as cancelled. Several tests also convert the picture to an
 * envelope, so that a wrongly decoded pixel shows up as a wrong number.
 */
#include "bmp_fixture.h"
#include "main_form/picture_box.h"
#include "picture/canvas.h"
#include "read_only.h"
#include "window_fixture.h"

#include <QLabel>
#include <QtTest>

namespace {

// Pixel rule for the fixture bitmaps: one black line at row 30, counted from the top. In a picture
// 100 rows high it stands for an amplitude of 100 - 30 = 70 percent.
bool blackRow30(int, int y) {
    return y == 30;
}

// Reads the bit count from the raw file: 14 bytes of file header, then offset 14 in the
// information header, low byte first. The quint8 casts keep a byte above 127 from being
// sign-extended.
int bitsOf(const QByteArray& bmp) {
    return quint8(bmp[28]) | (quint8(bmp[29]) << 8);
}

} // namespace

// Qt Test runs each private slot as a test, except init, cleanup and the _data slots. A _data slot
// fills the table for the test of the same name, which then runs once per row, with init and
// cleanup around each row.
class TestPictureFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensEveryDepth_data();
    void opensEveryDepth();
    void savingKeepsTheDepth();
    void opensAnotherSizeStretched();
    void refusesOtherExtensions_data();
    void refusesOtherExtensions();
    void failedOpenKeepsPictureAndName_data();
    void failedOpenKeepsPictureAndName();
    void cancelChangesNothing();
    void saveAsKeepsTheName();
    void failedSaveKeepsTheOldFile();
    void openedPictureNamesTheSound();

private:
    /// A line across the picture at row `y`, drawn as a stroke.
    void drawAcross(int y) {
        // Goes straight to the document instead of through mouse events. The picture is 441
        // columns wide, so the end point 441 is one past the last column and the stroke covers the
        // full width.
        ondulo::SoundDocument& document = f_->window->document();
        document.beginStroke(ondulo::SoundDocument::Pen::Draw, {0, y});
        document.strokeTo(ondulo::SoundDocument::Pen::Draw, {441, y});
        document.endStroke();
    }
    // Looked up afresh on each call, so a check after an open or a stroke sees the picture the box
    // holds at that moment.
    const ondulo::Canvas& canvas() const {
        return f_->get<ondulo::PictureBox>("BMP_sample")->canvas();
    }
    QLabel* nameLabel() { return f_->get<QLabel>("BMP_name"); }

    // Rebuilt for each test and data row, so names, drawings and queued answers don't leak from
    // one to the next.
    std::unique_ptr<WindowFixture> f_;
};

void TestPictureFiles::init() {
    f_ = std::make_unique<WindowFixture>();
}

// Runs after a failed check too: QCOMPARE and QVERIFY merely return from the test function.
void TestPictureFiles::cleanup() {
    f_.reset();
}

// Eight rows, each with the same line at row 30, so a single expected envelope serves them all.
void TestPictureFiles::opensEveryDepth_data() {
    QTest::addColumn<QByteArray>("content");
    for (int bits : {1, 4, 8, 24, 32})
        QTest::addRow("%d-bit", bits) << bmpBytes(bits, 441, 100, blackRow30);
    // Bit fields whose masks stand in the information header itself.
    for (int header : {52, 56, 108})
        QTest::addRow("32-bit, %d-byte header", header) << maskedBitmap(header);
}

void TestPictureFiles::opensEveryDepth() {
    QFETCH(QByteArray, content);
    const QString path = f_->folder.path("depth.bmp");
    writeFile(path, content);
    f_->dialogs.answers << path;
    f_->window->OpenBMPClick();
    // Comparing the whole list also proves that no second dialog appeared.
    QCOMPARE(f_->dialogs.dialogs, QStringList{"OpenBMPDialog"});
    QVERIFY2(f_->dialogs.errors.isEmpty(), qPrintable(f_->dialogs.errors.join(';')));
    QCOMPARE(f_->window->PictureFileName(), path);
    QCOMPARE(nameLabel()->text(), QString("depth.bmp"));
    QCOMPARE(nameLabel()->toolTip(), path);
    f_->window->BMP2Amp();
    // Row 30 must give the same value in every column: 70 * 32767 / 100 = 22936 in integer
    // division. A shifted row, a flipped picture or misread padding would change some of the 441
    // nodes.
    for (int k = 0; k < 441; ++k)
        QCOMPARE(int(f_->window->EnvelopeNodes()[k]), 70 * 32767 / 100);
}

// An 8-bit file must come back as 8-bit after an edit, not in whatever depth the canvas works
// with.
void TestPictureFiles::savingKeepsTheDepth() {
    const QString path = f_->folder.path("eight.bmp");
    writeFile(path, bmpBytes(8, 441, 100, blackRow30));
    f_->dialogs.answers << path;
    f_->window->OpenBMPClick();
    drawAcross(80);
    f_->window->SaveBMPClick();
    QVERIFY(f_->dialogs.errors.isEmpty());
    const QByteArray saved = readFile(path);
    QCOMPARE(bitsOf(saved), 8);
    // Opening the file again replaces the canvas with what is on disk. Row 30 is the original line
    // and row 80 the stroke; the white pixel at row 50 rules out a picture that turned black
    // altogether.
    f_->dialogs.answers << path;
    f_->window->OpenBMPClick();
    QVERIFY(canvas().isBlack(200, 30));
    QVERIFY(canvas().isBlack(200, 80));
    QVERIFY(!canvas().isBlack(200, 50));
}

// The box keeps its 441 x 100 size while the canvas keeps the file's 640 x 480. The envelope reads
// the picture's own pixels, not the stretched view: the dot at column 5, row 90 gives 100 - 90 =
// 10 percent, or 3276, in node 5 exactly.
void TestPictureFiles::opensAnotherSizeStretched() {
    const QString path = f_->folder.path("big.bmp");
    writeFile(path,
              bmpBytes(24, 640, 480, [](int x, int y) { return y == 300 || (x == 5 && y == 90); }));
    f_->dialogs.answers << path;
    f_->window->OpenBMPClick();
    QVERIFY(f_->dialogs.errors.isEmpty());
    auto* box = f_->get<ondulo::PictureBox>("BMP_sample");
    QCOMPARE(box->size(), QSize(441, 100));
    QCOMPARE(canvas().image().size(), QSize(640, 480));
    f_->window->BMP2Amp();
    QCOMPARE(int(f_->window->EnvelopeNodes()[5]), 10 * 32767 / 100);
    QCOMPARE(int(f_->window->EnvelopeNodes()[6]), 0); // row 300 lies below the envelope's rows
}

void TestPictureFiles::refusesOtherExtensions_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("upper case") << "PIC.BMP";
    QTest::newRow("mixed case") << "pic.Bmp";
    QTest::newRow("no extension") << "pic";
    QTest::newRow("png") << "pic.png";
}

// The content is a valid bitmap, so the name alone causes the refusal. The check is
// case-sensitive: even PIC.BMP is turned away, with a message rather than an error.
void TestPictureFiles::refusesOtherExtensions() {
    QFETCH(QString, name);
    writeFile(f_->folder.path(name), bmpBytes(24, 441, 100, blackRow30));
    f_->dialogs.answers << f_->folder.path(name);
    f_->window->OpenBMPClick();
    QCOMPARE(f_->dialogs.messages, QStringList{"Не выбран файл в формате Windows Bitmap (*.bmp)"});
    QCOMPARE(f_->window->PictureFileName(), QString("default.bmp"));
    QVERIFY(canvas().isBlack(220, 0)); // still the default Λ
    QCOMPARE(nameLabel()->text(), QString("default.bmp"));
}

void TestPictureFiles::failedOpenKeepsPictureAndName_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("notes") << QByteArray("These are notes, not a picture, whatever the name says.")
                           << "Bitmap image is not valid.";
    // Byte 14 is the low byte of the header size. Its upper bytes are already zero for 56, so
    // changing this one byte makes the size 8, below the 12 bytes of the oldest header.
    QByteArray oddHeader = maskedBitmap(56);
    oddHeader[14] = char(8); // shorter than the oldest information header
    QTest::newRow("unknown header") << oddHeader << "Bitmap image is not valid.";
    // Two cuts per layout: one at half the file, one exactly where the pixels begin, which leaves
    // the headers whole. At 1 bit a row takes 56 bytes (441 bits padded to a multiple of 4), so
    // the pixels fill 5600 bytes and the half cut loses at least 2800 of them.
    for (const BmpLayout& layout :
         {BmpLayout{1, 441, 100, 0, BmpLayout::Rgb}, BmpLayout{16, 441, 100, 0, BmpLayout::Rgb},
          BmpLayout{32, 441, 100, 0, BmpLayout::Rgb}, BmpLayout{8, 441, 100, 0, BmpLayout::Rle8}}) {
        const QByteArray whole = bmpBytes(layout, blackRow30);
        QTest::addRow("%d bits%s, half", layout.bits,
                      layout.compression == BmpLayout::Rle8 ? " run-length" : "")
            << whole.left(whole.size() / 2) << "Stream read error.";
        QTest::addRow("%d bits%s, no pixels", layout.bits,
                      layout.compression == BmpLayout::Rle8 ? " run-length" : "")
            << whole.left(bmpPixelOffset(whole)) << "Stream read error.";
    }
}

// A file that fails to open is not adopted: the picture, its name and the label stay, and
// the next Save writes the old name, never over the file that failed.
void TestPictureFiles::failedOpenKeepsPictureAndName() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    const QString path = f_->folder.path("photo.bmp");
    writeFile(path, content);
    f_->dialogs.answers << path;
    f_->window->OpenBMPClick();
    QCOMPARE(f_->dialogs.errors, QStringList{error});
    QVERIFY(canvas().isBlack(220, 0)); // still the default Λ
    // Row 30 is the line in the broken bitmaps, so a black pixel here would mean that part of the
    // failed file had reached the canvas.
    QVERIFY(!canvas().isBlack(100, 30));
    QCOMPARE(canvas().image().size(), QSize(441, 100));
    QCOMPARE(f_->window->PictureFileName(), QString("default.bmp"));
    QCOMPARE(nameLabel()->text(), QString("default.bmp"));
    QCOMPARE(nameLabel()->toolTip(), QString("default.bmp"));

    // Saving shows which name the window really holds: the failed file must keep its bytes, and
    // default.bmp must receive the default picture.
    f_->window->SaveBMPClick();
    QCOMPARE(readFile(path), content);
    QVERIFY(ondulo::Canvas(QImage(f_->folder.path("default.bmp"))).isBlack(220, 0));
}

// Covers a cancel both before and after a successful open, since the window then has a chosen path
// it could wrongly load again. Such a reload would wipe the unsaved stroke at row 60.
void TestPictureFiles::cancelChangesNothing() {
    drawAcross(50);             // an unsaved drawing
    f_->window->OpenBMPClick(); // cancelled before any picture was opened with it
    QVERIFY(f_->dialogs.messages.isEmpty());
    QVERIFY(canvas().isBlack(300, 50));

    const QString path = f_->folder.path("other.bmp");
    writeFile(path, bmpBytes(24, 441, 100, blackRow30));
    f_->dialogs.answers << path;
    f_->window->OpenBMPClick();
    drawAcross(60);
    f_->window->OpenBMPClick(); // cancelled after an open: no reload over the drawing
    QCOMPARE(f_->dialogs.offered.last(), path);
    QVERIFY(canvas().isBlack(300, 60));
    QVERIFY(f_->dialogs.messages.isEmpty());
    QVERIFY(f_->dialogs.errors.isEmpty());
}

// Save As writes a copy but doesn't switch to it. The stroke at row 40 reaches copy.bmp first, and
// default.bmp gets it only with the plain Save that follows.
void TestPictureFiles::saveAsKeepsTheName() {
    drawAcross(40);
    f_->dialogs.answers << f_->folder.path("copy.bmp");
    f_->window->SaveBMPasClick();
    QCOMPARE(f_->dialogs.dialogs, QStringList{"SaveDialog1"});
    QCOMPARE(f_->dialogs.offered, QStringList{"default.bmp"});
    QCOMPARE(f_->window->PictureFileName(), QString("default.bmp"));
    QCOMPARE(nameLabel()->text(), QString("default.bmp"));
    QVERIFY(ondulo::Canvas(QImage(f_->folder.path("copy.bmp"))).isBlack(300, 40));
    QVERIFY(!ondulo::Canvas(QImage(f_->folder.path("default.bmp"))).isBlack(300, 40));

    f_->window->SaveBMPClick();
    QVERIFY(ondulo::Canvas(QImage(f_->folder.path("default.bmp"))).isBlack(300, 40));
    const QByteArray copy = readFile(f_->folder.path("copy.bmp"));
    f_->window->SaveBMPasClick(); // cancelled: nothing written
    QCOMPARE(readFile(f_->folder.path("copy.bmp")), copy);
    QVERIFY(f_->dialogs.errors.isEmpty());
}

// A save that can't write must leave the old bytes in place. The folder listing at the end also
// shows that no temporary file was left behind.
void TestPictureFiles::failedSaveKeepsTheOldFile() {
    const QByteArray before = readFile(f_->folder.path("default.bmp"));
    drawAcross(40);
    {
        // The inner block ends the guard's life before the checks, so the file is read back after
        // the guard has gone.
        ReadOnly guard(f_->folder.path("default.bmp"));
        REQUIRE_READ_ONLY(guard);
        f_->window->SaveBMPClick();
    }
    QCOMPARE(f_->dialogs.errors.size(), 1);
    const QString expected =
        QString("Cannot create file \"%1\". ").arg(f_->folder.path("default.bmp"));
    QVERIFY2(f_->dialogs.errors.front().startsWith(expected),
             qPrintable(f_->dialogs.errors.front()));
    QCOMPARE(readFile(f_->folder.path("default.bmp")), before);
    QCOMPARE(f_->folder.entries(), (QStringList{"default.bmp", "default.set"}));
}

void TestPictureFiles::openedPictureNamesTheSound() {
    QDir(f_->folder.path()).mkdir("bells");
    const QString path = f_->folder.path("bells/bell.bmp");
    writeFile(path, bmpBytes(1, 441, 100, blackRow30));
    f_->dialogs.answers << path;
    f_->window->OpenBMPClick();
    QCOMPARE(f_->window->SoundFileName(), QString("default.wav")); // until the next synthesis
    f_->window->StartClick();
    QCOMPARE(f_->window->SoundFileName(), f_->folder.path("bells/bell.wav"));
    QCOMPARE(readFile(f_->folder.path("bells/bell.wav")).size(), 58 + 88200);
}

QTEST_MAIN(TestPictureFiles)
#include "test_picture_files.moc"

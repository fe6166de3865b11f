/*
 * Checks pictures from the file's bytes to the envelope read off them. Bitmaps built in memory, or
 * read from the source tree, go through decoding onto a canvas, are drawn on, saved and decoded
 * again, and the black mask taken from the canvas is compared or turned into envelope levels. Save
 * and load failures are checked by their exact text and by what is left on disk. The last tests
 * run a second bitmap reader over the same bytes and require the same mask or the same error. The
 * tests keep no state between them: each builds its own canvas and, where it needs files, its own
 * work folder.
 */
#include "bitmap/bitmap_reader.h"
#include "bmp_fixture.h"
#include "disk_full.h"
#include "picture/bitmap_file.h"
#include "picture/canvas.h"
#include "picture/envelope_drawing.h"
#include "read_only.h"
#include "work_folder.h"

#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <random>

using namespace ondulo;

// Lets a BmpLayout travel in a QVariant, which a test data column needs. It stands outside the
// unnamed namespace because Qt wants this macro at global scope, and before the first use of the
// type as a column.
Q_DECLARE_METATYPE(BmpLayout)

namespace {

// A new QImage holds whatever was in memory, so the fill is needed before pixels can be counted.
QImage white(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Canvas::kWhite);
    return image;
}

// Asks the canvas about each pixel, so the count follows the canvas's own rule of what is black,
// not a colour comparison made here.
int blackCount(const Canvas& canvas) {
    int n = 0;
    for (int y = 0; y < canvas.image().height(); ++y)
        for (int x = 0; x < canvas.image().width(); ++x)
            n += canvas.isBlack(x, y) ? 1 : 0;
    return n;
}

// A picture with something in every row, so that no row can be missing unnoticed.
bool diagonal(int x, int y) {
    // Columns 0, 50, 100 up to 400 are black in every row, and the slanted line adds x = 4y: row
    // 10 also has x = 40, row 99 also x = 396.
    return x == y * 4 || x % 50 == 0;
}

// Each entry gives bits, width, height, palette size and compression. A palette size of 0 stands
// for the full table, 2 to the power of the bits. The list is static, so the reference handed out
// stays valid for the loops and row names that use it.
const QList<std::pair<const char*, BmpLayout>>& layouts() {
    static const QList<std::pair<const char*, BmpLayout>> all{
        {"1 bit", {1, 441, 100, 0, BmpLayout::Rgb}},
        {"4 bits", {4, 441, 100, 0, BmpLayout::Rgb}},
        {"4 bits, 3 colours", {4, 441, 100, 3, BmpLayout::Rgb}},
        {"8 bits", {8, 441, 100, 0, BmpLayout::Rgb}},
        {"8 bits, 2 colours", {8, 441, 100, 2, BmpLayout::Rgb}},
        {"16 bits 5-5-5", {16, 441, 100, 0, BmpLayout::Rgb}},
        {"16 bits 5-6-5", {16, 441, 100, 0, BmpLayout::BitFields}},
        {"24 bits", {24, 441, 100, 0, BmpLayout::Rgb}},
        {"32 bits", {32, 441, 100, 0, BmpLayout::Rgb}},
        {"8 bits run-length", {8, 441, 100, 0, BmpLayout::Rle8}},
        {"4 bits run-length", {4, 441, 100, 0, BmpLayout::Rle4}},
    };
    return all;
}

// Reads a number stored lowest byte first: 00 F8 00 00 gives 0xF800. The cast to quint8 comes
// before widening, since a signed char of F8 would otherwise fill the upper bits with ones. The
// caller must keep at + size within the bytes.
quint32 le(const QByteArray& bytes, int at, int size) {
    quint32 v = 0;
    for (int b = 0; b < size; ++b)
        v |= quint32(quint8(bytes[at + b])) << (8 * b);
    return v;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data first fills the rows for
// the test of the same name. A new pair must keep that naming, or the test finds no columns to
// fetch.
class TestPicture : public QObject {
    Q_OBJECT
private slots:
    void alphaSurvivesASave();
    void lineOmitsItsEndPoint();
    void rectangleExcludesRightAndBottom();
    void discIsEightPixelsAcross();
    void onlyPureBlackCounts();
    void maskOfAnotherSize();
    void bitmapRoundTrip();
    void bitmapErrors_data();
    void bitmapErrors();
    void truncatedBitmapRefused_data();
    void truncatedBitmapRefused();
    void runLengthSkipsKeepColourZero();
    void indicesBeyondThePaletteTakeColourZero_data();
    void indicesBeyondThePaletteTakeColourZero();
    void saveKeepsColourDepth_data();
    void saveKeepsColourDepth();
    void saveToEmptyName();
    void failedSaveKeepsOldFile();
    void diskFullKeepsOldFile();
    void drawnEnvelopeReadsBack();
    void readerWithoutQtAgrees_data();
    void readerWithoutQtAgrees();
};

// The counts add up over the whole test, because nothing is wiped between the lines: 10, then 20,
// then 25.
void TestPicture::lineOmitsItsEndPoint() {
    Canvas canvas(white(441, 100));
    canvas.moveTo(10, 50);
    canvas.lineTo(20, 50);
    QCOMPARE(blackCount(canvas), 10);
    QVERIFY(canvas.isBlack(10, 50));
    QVERIFY(canvas.isBlack(19, 50));
    QVERIFY(!canvas.isBlack(20, 50));
    QCOMPARE(canvas.penPosition(), QPoint(20, 50));
    // A steep line is eight-connected: one pixel per row.
    canvas.lineTo(23, 60);
    // The pen was left at (20, 50), so this line covers rows 50 to 59, ten more pixels. The pixel
    // at (20, 50), omitted by the first line, is drawn now as the start of the second.
    QCOMPARE(blackCount(canvas), 20);
    // Clipped outside the image, drawn where it lies inside.
    canvas.moveTo(-5, 0);
    canvas.lineTo(5, 0);
    // Of the ten pixels from x = -5 to 4, the five from 0 to 4 lie on the picture.
    QCOMPARE(blackCount(canvas), 25);
}

// Pen and brush are both black at first, so outline and inside count alike: columns 2 to 5 by rows
// 3 to 7 make 20 pixels.
void TestPicture::rectangleExcludesRightAndBottom() {
    Canvas canvas(white(441, 100));
    canvas.setBrushColor(Canvas::kBlack);
    canvas.setPenColor(Canvas::kBlack);
    canvas.rectangle(2, 3, 6, 8);
    QCOMPARE(blackCount(canvas), 4 * 5);
    QVERIFY(canvas.isBlack(5, 7));
    QVERIFY(!canvas.isBlack(6, 7));
    QVERIFY(!canvas.isBlack(5, 8));
    // The picture-wide rectangle of the default envelope whitens every pixel.
    canvas.setBrushColor(Canvas::kWhite);
    // The pen is still black here. With the right and bottom edges excluded, the outline runs
    // along x = -1 and 441 and y = -1 and 100, just off the picture, so only the white inside
    // shows. A rectangle of 0, 0, 441, 100 would leave a black frame.
    canvas.rectangle(-1, -1, 442, 101);
    QCOMPARE(blackCount(canvas), 0);
}

// The box is 46 to 54 by 36 to 44 with its far edges excluded, so the disc may touch columns 46 to
// 53 and rows 36 to 43. It is drawn in white on black, so a pixel that is still black was not
// touched.
void TestPicture::discIsEightPixelsAcross() {
    QImage black(441, 100, QImage::Format_RGB32);
    black.fill(Canvas::kBlack);
    Canvas canvas(black);
    canvas.setPenColor(Canvas::kWhite);
    canvas.ellipse(50 - 4, 40 - 4, 50 + 4, 40 + 4);
    for (int y = 30; y < 50; ++y) {
        for (int x = 40; x < 60; ++x) {
            if (x < 46 || x > 53 || y < 36 || y > 43)
                QVERIFY2(canvas.isBlack(x, y), "outside the box");
        }
    }
    for (int i = 0; i < 8; ++i) { // the middle row and column are fully white
        QVERIFY(!canvas.isBlack(46 + i, 40));
        QVERIFY(!canvas.isBlack(50, 36 + i));
    }
    QVERIFY(canvas.isBlack(46, 36)); // a disc, not a square
}

// A colour one step away from black in a single channel must already count as not black. The
// envelope is checked too, because it is taken from the mask and not from isBlack.
void TestPicture::onlyPureBlackCounts() {
    QImage image = white(441, 100);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(1, 0, qRgb(1, 1, 1));
    image.setPixel(2, 0, qRgb(0, 0, 1));
    image.setPixel(3, 0, qRgb(128, 128, 128));
    const Canvas canvas(image);
    QVERIFY(canvas.isBlack(0, 0));
    QVERIFY(!canvas.isBlack(1, 0));
    QVERIFY(!canvas.isBlack(2, 0));
    QVERIFY(!canvas.isBlack(3, 0));
    // Black in row 0 is level 100, which at 16 bits is the full 32767. Column 1 has only a
    // near-black pixel and so is silent.
    QCOMPARE(int(extract_envelope(canvas.blackMask(), 16)[0]), 32767);
    QCOMPARE(int(extract_envelope(canvas.blackMask(), 16)[1]), 0);
}

void TestPicture::maskOfAnotherSize() {
    // A small bitmap: columns and rows beyond it read as not black.
    QImage small(20, 10, QImage::Format_RGB32);
    small.fill(Canvas::kBlack);
    // A column's level is 100 minus its lowest black row, and the node is that share of the peak,
    // 127 at 8 bits: 91 * 127 / 100 is 115 in whole numbers.
    const EnvelopeNodes nodes = extract_envelope(Canvas(small).blackMask(), 8);
    QCOMPARE(int(nodes[19]), 91 * 127 / 100); // lowest black row 9: level 91
    QCOMPARE(int(nodes[20]), 0);
    // A large one: only its top-left 441 x 100 pixels count.
    QImage large = white(640, 480);
    large.setPixel(100, 300, qRgb(0, 0, 0));
    large.setPixel(500, 10, qRgb(0, 0, 0));
    large.setPixel(100, 99, qRgb(0, 0, 0));
    const EnvelopeNodes big = extract_envelope(Canvas(large).blackMask(), 16);
    // Row 99 is level 1, and 32767 / 100 is 327. The pixel at row 300 is in this same column, so a
    // reader that did not stop at row 99 would take the wrong lowest row.
    QCOMPARE(int(big[100]), 327);
    int sounding = 0;
    for (int k = 0; k < kPictureColumns; ++k)
        sounding += big[k] != 0 ? 1 : 0;
    // Counting the sounding columns also catches the pixel at column 500 being wrapped round into
    // some other column.
    QCOMPARE(sounding, 1);
}

// The line runs from the bottom left corner to the top right, so a picture read back upside down
// or mirrored would give another mask. The folder listing at the end shows that saving leaves no
// second file behind.
void TestPicture::bitmapRoundTrip() {
    WorkFolder folder;
    Canvas canvas(white(441, 100));
    canvas.moveTo(0, 99);
    canvas.lineTo(440, 0);
    save_bitmap(canvas.image(), folder.path("pic.bmp"));
    QCOMPARE(readFile(folder.path("pic.bmp")).left(2), QByteArray("BM"));
    const Canvas back(load_bitmap(folder.path("pic.bmp")));
    QCOMPARE(back.image().size(), QSize(441, 100));
    QVERIFY(back.blackMask() == canvas.blackMask());
    QCOMPARE(folder.entries(), QStringList{"pic.bmp"});
}

// The depth read from the file is passed on to the save, as the window's own path through a canvas
// would do. Both images are brought to ARGB32 before comparing, so that the alpha values take part
// whatever format each was decoded to.
void TestPicture::alphaSurvivesASave() {
    WorkFolder folder;
    writeFile(folder.path("alpha.bmp"), transparentTop());
    const Bitmap first = load_bitmap(folder.path("alpha.bmp"));
    QCOMPARE(qAlpha(first.image.pixel(5, 5)), 0);
    save_bitmap(first.image, folder.path("again.bmp"), first.depth);
    const Bitmap again = load_bitmap(folder.path("again.bmp"));
    QCOMPARE(again.depth.bitsPerPixel, 32);
    QCOMPARE(again.image.convertToFormat(QImage::Format_ARGB32),
             first.image.convertToFormat(QImage::Format_ARGB32));
}

void TestPicture::bitmapErrors_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    // A run-length picture that claims 167772180 x 65536 pixels in a few hundred bytes.
    QByteArray huge =
        bmpBytes(BmpLayout{8, 441, 100, 0, BmpLayout::Rle8}, [](int, int) { return false; });
    // Bytes 18 to 25 are the width and height, lowest byte first: 14 00 00 0A is 0x0A000014. The
    // length 8 is given because the literal contains zero bytes and would otherwise be cut at the
    // first.
    huge.replace(18, 8, QByteArray("\x14\x00\x00\x0a\x00\x00\x01\x00", 8));
    QTest::newRow("far too large") << huge << "Bitmap image is not valid";
    QTest::newRow("not a bitmap") << QByteArray("this is plain text, long enough for a header.")
                                  << "Bitmap image is not valid";
    // Twenty bytes fill the 14-byte file header but not the one after it. The wrong first letters
    // decide the error, not the missing bytes.
    QTest::newRow("short text") << QByteArray("twenty bytes of text")
                                << "Bitmap image is not valid";
    // The letters are right here, so the error is about the file ending early.
    QTest::newRow("shorter than a file header")
        << QByteArray("BM\x36\x00", 4) << "Stream read error";
    QTest::newRow("empty") << QByteArray() << "Stream read error";
    QTest::newRow("file header only")
        << QByteArray("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14)
        << "Stream read error";
    // The second header announces 0x28, that is 40 bytes, but only 4 + 20 of them are there.
    QTest::newRow("truncated")
        << QByteArray("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x10\x00\x00\x28\x00\x00\x00", 18) +
               QByteArray(20, '\0')
        << "Stream read error";
}

// Each row also tries a file that does not exist, whose message must carry the full path and the
// system's reason.
void TestPicture::bitmapErrors() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    WorkFolder folder;
    writeFile(folder.path("bad.bmp"), content);
    try {
        load_bitmap(folder.path("bad.bmp"));
        QFAIL("loaded");
    } catch (const StreamError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), error);
    }
    try {
        load_bitmap(folder.path("missing.bmp"));
        QFAIL("loaded");
    } catch (const StreamError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QString("Cannot open file \"%1\". No such file or directory")
                     .arg(folder.path("missing.bmp")));
    }
}

// Cuts every layout at four places in its pixel data, then cuts inside the palette, the header and
// the colour masks.
void TestPicture::truncatedBitmapRefused_data() {
    QTest::addColumn<QByteArray>("content");
    for (const auto& [name, layout] : layouts()) {
        const QByteArray whole = bmpBytes(layout, diagonal);
        const int pixels = bmpPixelOffset(whole);
        QTest::addRow("%s, no pixels", name) << whole.left(pixels);
        // The stored rows are all equally long in the uncompressed layouts, so a hundredth of the
        // data is one row: 444 of 44400 bytes at 8 bits. For the run-length layouts it is simply a
        // small part of the runs.
        QTest::addRow("%s, one row", name) << whole.left(pixels + (whole.size() - pixels) / 100);
        QTest::addRow("%s, half", name) << whole.left(pixels + (whole.size() - pixels) / 2);
        // At 8 bits a row of 441 pixels is padded to 444 bytes, so the missing byte carries no
        // pixel, and the file must be refused all the same.
        QTest::addRow("%s, one byte short", name) << whole.left(whole.size() - 1);
    }
    const QByteArray eight = bmpBytes(BmpLayout{8, 441, 100, 0, BmpLayout::Rgb}, diagonal);
    // A full 8-bit palette takes 1024 bytes; 100 of them are 25 colours. The next cuts leave 30 of
    // the 40 header bytes and 6 of the 12 mask bytes.
    QTest::newRow("palette cut") << eight.left(14 + 40 + 100);
    QTest::newRow("header cut") << eight.left(14 + 30);
    const QByteArray masked = bmpBytes(BmpLayout{16, 441, 100, 0, BmpLayout::BitFields}, diagonal);
    QTest::newRow("masks cut") << masked.left(14 + 40 + 6);
}

void TestPicture::truncatedBitmapRefused() {
    QFETCH(QByteArray, content);
    try {
        decode_bitmap(content);
        QFAIL("a file that ends early was decoded");
    } catch (const StreamError& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QString("Stream read error"));
    }
}

void TestPicture::runLengthSkipsKeepColourZero() {
    // Bottom row: 10 black, a jump of 5 columns and 3 rows, 4 black; then the end mark.
    QByteArray bytes =
        bmpBytes(BmpLayout{8, 441, 100, 0, BmpLayout::Rle8}, [](int, int) { return false; });
    bytes.truncate(bmpPixelOffset(bytes));
    // Pairs of count and colour: 0A 01 is ten pixels of colour 1, 00 02 05 03 moves 5 right and 3
    // up, 04 01 is four more, 00 01 ends the picture. From (10, 99) the move leads to (15, 96),
    // since rows are stored bottom up.
    bytes.append(QByteArray("\x0A\x01\x00\x02\x05\x03\x04\x01\x00\x01", 10));
    const Bitmap first = decode_bitmap(bytes);
    // Decoding twice must give equal images: skipped pixels left as found in memory could differ
    // from one run to the next.
    QCOMPARE(first.image, decode_bitmap(bytes).image);
    const Canvas canvas(first.image);
    QCOMPARE(blackCount(canvas), 14);
    QVERIFY(canvas.isBlack(9, 99));
    QVERIFY(!canvas.isBlack(10, 99));
    QVERIFY(canvas.isBlack(15, 96));
    QVERIFY(canvas.isBlack(18, 96));
}

void TestPicture::indicesBeyondThePaletteTakeColourZero_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("bottomRow"); // its first bytes
    // The palette is white (0) and black (1): pixel 0 lies beyond it, pixel 1 is black.
    QTest::newRow("8 bits") << 8 << QByteArray("\x07\x01", 2);
    // Two pixels share a byte, the left one in the upper half: F gives index 15 for pixel 0, and 1
    // gives black for pixel 1.
    QTest::newRow("4 bits") << 4 << QByteArray("\xF1", 1);
    QTest::newRow("8 bits, index 255") << 8 << QByteArray("\xFF\x01", 2);
}

void TestPicture::indicesBeyondThePaletteTakeColourZero() {
    QFETCH(int, bits);
    QFETCH(QByteArray, bottomRow);
    QByteArray bytes = bmpBytes(BmpLayout{bits, 441, 100, 2}, [](int, int) { return false; });
    // The first stored row is the bottom one, so these bytes become the pixels at the left of row
    // 99. As many bytes are replaced as are put in, so the file keeps its length.
    bytes.replace(bmpPixelOffset(bytes), bottomRow.size(), bottomRow);
    const Bitmap first = decode_bitmap(bytes);
    QCOMPARE(first.depth.palette.size(), 2); // saved as the file had it
    QCOMPARE(first.image, decode_bitmap(bytes).image);
    const Canvas canvas(first.image);
    QVERIFY(!canvas.isBlack(0, 99));
    QVERIFY(canvas.isBlack(1, 99));
    // Colour 0 is white here, so pixel 1 is the only black one. More would mean that an index past
    // the table was read as black.
    QCOMPARE(blackCount(canvas), 1);
}

void TestPicture::saveKeepsColourDepth_data() {
    QTest::addColumn<BmpLayout>("layout");
    for (const auto& [name, layout] : layouts())
        QTest::newRow(name) << layout;
}

// The picture goes from bytes to canvas to file and back, with the depth carried along by the
// canvas. Checks on the raw bytes show the layout, checks on decoded images show the colours.
void TestPicture::saveKeepsColourDepth() {
    QFETCH(BmpLayout, layout);
    WorkFolder folder;
    const QByteArray original = bmpBytes(layout, diagonal);
    const Bitmap loaded = decode_bitmap(original);
    // Drawing in black and white on the canvas, then saving, keeps the file's layout.
    Canvas canvas(loaded.image, loaded.depth);
    canvas.moveTo(0, 99);
    canvas.lineTo(440, 0);
    save_bitmap(canvas.image(), folder.path("saved.bmp"), canvas.depth());
    const QByteArray saved = readFile(folder.path("saved.bmp"));

    QCOMPARE(le(saved, 28, 2), quint32(layout.bits));
    // The headers take 54 bytes and each colour 4, so a file with 3 colours must have its pixels
    // at 66, not at the 118 of a full 16-colour table.
    if (layout.bits <= 8)
        QCOMPARE(bmpPixelOffset(saved) - 54,
                 4 * (layout.paletteSize != 0 ? layout.paletteSize : 1 << layout.bits));
    // With bit fields the masks follow the headers, red first. F800 is the upper five bits, which
    // tells 5-6-5 from 5-5-5.
    if (layout.compression == BmpLayout::BitFields)
        QCOMPARE(le(saved, 54, 4), quint32(0xF800));
    const QImage back = decode_bitmap(saved).image.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(back, canvas.image().convertToFormat(QImage::Format_RGB32));
    // And saving what was read back gives the same bytes again.
    const Bitmap again = decode_bitmap(saved);
    // Compares whole files, so headers, palette order and padding must come out the same too, not
    // just the pixels.
    QCOMPARE(encode_bitmap(again.image, again.depth), saved);
}

void TestPicture::saveToEmptyName() {
    WorkFolder folder;
    try {
        save_bitmap(white(441, 100), QString());
        QFAIL("saved to an empty name");
    } catch (const StreamError& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QString("Cannot create file \"\". No such file or directory"));
    }
    QVERIFY(folder.entries().isEmpty());
}

// The guard has to be in place before the save and stay until after it. Afterwards the old bytes
// must be there and no other file beside them.
void TestPicture::failedSaveKeepsOldFile() {
    WorkFolder folder;
    writeFile(folder.path("old.bmp"), "old bytes");
    ReadOnly guard(folder.path("old.bmp"));
    REQUIRE_READ_ONLY(guard);
    try {
        save_bitmap(white(441, 100), folder.path("old.bmp"));
        QFAIL("saved over a read-only file");
    } catch (const StreamError& e) {
        // Only the start of the message is compared; the reason that follows is left open.
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(
                     QString("Cannot create file \"%1\". ").arg(folder.path("old.bmp"))),
                 e.what());
    }
    QCOMPARE(readFile(folder.path("old.bmp")), QByteArray("old bytes"));
    QCOMPARE(folder.entries(), QStringList{"old.bmp"});
}

void TestPicture::diskFullKeepsOldFile() {
    WorkFolder folder;
    writeFile(folder.path("old.bmp"), "old bytes");
    // The outcome comes back as a number and is judged outside: 7 for the expected write error, 1
    // for another stream error, 0 for a save that went through. The limit must stay below the size
    // of the saved picture, or the save succeeds.
    const int outcome = runWithFileSizeLimit(20000, [&] {
        try {
            save_bitmap(white(441, 100), folder.path("old.bmp"));
            return 0;
        } catch (const StreamError& e) {
            return QString::fromUtf8(e.what()) == "Stream write error" ? 7 : 1;
        }
    });
    QCOMPARE(outcome, 7);
    QCOMPARE(readFile(folder.path("old.bmp")), QByteArray("old bytes"));
    QCOMPARE(folder.entries(), QStringList{"old.bmp"});
}

// An envelope drawn as a connected line reads back as the levels it was drawn from: steep
// rises and falls, silent columns, the top and the lowest row; what was on the picture is gone.
void TestPicture::drawnEnvelopeReadsBack() {
    // 37 and 101 share no factor, so any 101 neighbouring columns pass through every level from 0
    // to 100. The first four are then set by hand to put the extremes side by side.
    ondulo::EnvelopeLevels levels{};
    for (int k = 0; k < ondulo::kPictureColumns; ++k)
        levels[static_cast<std::size_t>(k)] = (k * 37) % 101;
    levels[0] = 100;
    levels[1] = 1;
    levels[2] = 0;
    levels[3] = 100;
    ondulo::Canvas canvas(QImage(441, 100, QImage::Format_RGB32));
    // Whitens the new image, whose pixels are not yet set, with the rectangle's outline falling
    // outside the picture.
    canvas.rectangle(-1, -1, 442, 101);
    canvas.setPenColor(ondulo::Canvas::kBlack);
    // An old line along the lowest row is the hardest leftover: a column's level comes from its
    // lowest black row, so wherever it stayed the column would read as level 1.
    canvas.moveTo(0, 99);
    canvas.lineTo(440, 99);
    ondulo::draw_envelope(canvas, levels);
    QCOMPARE(ondulo::envelope_levels(canvas.blackMask()), levels);
    // Joined: a rise of 99 in one column is a line up the side, not two dots.
    QVERIFY(canvas.isBlack(1, 50));
    // Column 2 is silent, so black here could only be a leftover of the old line. In column 1 the
    // joining line stands above row 99 and leaves its level at 1; drawn down column 0 it would
    // have spoilt the level 100 there.
    QVERIFY(!canvas.isBlack(2, 99));
}

namespace {

// What the window makes of a bitmap file: its black mask, or the error's text.
QString windowReads(const QByteArray& bytes, BlackMask& mask) {
    // An empty text means the picture was read. On an error the mask stays as the caller passed
    // it, so it must not be looked at then.
    try {
        mask = Canvas(decode_bitmap(bytes)).blackMask();
        return {};
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
}

// Has the same contract as windowReads, so that the two results can be compared directly. The
// reader is given a pointer and a length into the caller's bytes.
QString coreReads(const QByteArray& bytes, BlackMask& mask) {
    try {
        mask = read_black_mask({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size())});
        return {};
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    }
}

// A shape with black in every row and column region: two lines and a block.
bool shape(int x, int y) {
    // At x = 14 the first line is at row 98 % 97 = 1; the second falls from row 99 at x = 0 to row
    // 11 at x = 440. The block fills columns 301 to 319 from row 41 down, and in a picture 130
    // rows high it goes on below row 99.
    return y == (x * 7) % 97 || y == 99 - x / 5 || (x > 300 && x < 320 && y > 40);
}

// The same picture stored top row first (a negative height).
QByteArray topDown(const QByteArray& bottomUp, int rowBytes, int height) {
    // Swaps whole stored rows, so rowBytes must include the padding, and the rows must all be
    // equally long. With height 100, row 0 takes the place of stored row 99. The height field at
    // byte 22 is then made negative to announce the new order.
    QByteArray bytes = bottomUp;
    const int offset = bmpPixelOffset(bytes);
    for (int y = 0; y < height; ++y)
        bytes.replace(offset + y * rowBytes, rowBytes,
                      bottomUp.mid(offset + (height - 1 - y) * rowBytes, rowBytes));
    const qint32 negative = -height;
    std::memcpy(bytes.data() + 22, &negative, 4);
    return bytes;
}

} // namespace

// Gathers built pictures, files from the source tree and damaged copies as rows. The three sizes
// are the exact picture area, one smaller and one larger, so both readers must also agree on
// padding out and cutting off.
void TestPicture::readerWithoutQtAgrees_data() {
    QTest::addColumn<QByteArray>("bytes");
    struct Kind {
        int bits;
        BmpLayout::Compression compression;
    };
    for (const Kind kind :
         {Kind{1, BmpLayout::Rgb}, Kind{4, BmpLayout::Rgb}, Kind{4, BmpLayout::Rle4},
          Kind{8, BmpLayout::Rgb}, Kind{8, BmpLayout::Rle8}, Kind{16, BmpLayout::Rgb},
          Kind{16, BmpLayout::BitFields}, Kind{24, BmpLayout::Rgb}, Kind{32, BmpLayout::Rgb}})
        for (const QSize size : {QSize(441, 100), QSize(300, 60), QSize(500, 130)}) {
            BmpLayout layout;
            layout.bits = kind.bits;
            layout.compression = kind.compression;
            layout.width = size.width();
            layout.height = size.height();
            const QByteArray bytes = bmpBytes(layout, shape);
            QTest::addRow("%d bits, compression %d, %dx%d", kind.bits, int(kind.compression),
                          size.width(), size.height())
                << bytes;
            // Run-length rows differ in length and cannot be swapped by a fixed step. The step
            // passed on is the row rounded up to 4 bytes: 441 pixels at 24 bits give 10615 / 32 *
            // 4 = 1324.
            if (kind.compression == BmpLayout::Rgb)
                QTest::addRow("%d bits, %dx%d, top row first", kind.bits, size.width(),
                              size.height())
                    << topDown(bytes, (size.width() * kind.bits + 31) / 32 * 4, size.height());
        }
    BmpLayout shortTable;
    shortTable.bits = 8;
    shortTable.paletteSize = 2;
    QTest::newRow("indices beyond the table") << bmpBytes(shortTable, shape);
    for (const int header : {52, 56, 108})
        QTest::addRow("masks in a %d-byte header", header) << maskedBitmap(header, 20);
    QTest::newRow("transparent top") << transparentTop();
    // Listed by the standard library: Qt's directory listing trips memcheck here.
    const auto filesIn = [](const std::string& folder, const std::string& extension) {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == extension)
                files.push_back(entry.path().string());
        // A directory is listed in no fixed order. Sorting keeps the rows in order and, as the
        // damage below draws from one random sequence, gives each file the same damage on every
        // run.
        std::sort(files.begin(), files.end());
        return files;
    };
    const std::vector<std::string> corpus =
        filesIn(ONDULO_SOURCE_DIR "/fuzz/corpus/fuzz_bitmap", ".bmp");
    for (const std::string& file : corpus)
        QTest::addRow("corpus %s", std::filesystem::path(file).filename().c_str())
            << readFile(QString::fromStdString(file));
    for (const std::string& file : filesIn(ONDULO_SOURCE_DIR "/data/library", ".bmp"))
        QTest::addRow("library %s", std::filesystem::path(file).filename().c_str())
            << readFile(QString::fromStdString(file));
    // Damaged files: cut short anywhere, or with bytes changed in the headers or the pixels.
    std::mt19937 random(5);
    // The generator has a fixed seed and a sequence set by the standard, so a failing row can be
    // run again. Adding or removing a corpus file changes the damage done to those after it.
    for (const std::string& file : corpus) {
        const QByteArray whole = readFile(QString::fromStdString(file));
        for (int k = 0; k < 60; ++k) {
            QByteArray damaged = whole;
            // Of the 60 copies, a third are cut to a length from 0 to one below the whole, a third
            // are changed within the first 80 bytes, where the headers are, and a third anywhere.
            if (k % 3 == 0) {
                damaged.truncate(static_cast<qsizetype>(random() % whole.size()));
            } else {
                const qsizetype span =
                    k % 3 == 1 ? std::min<qsizetype>(whole.size(), 80) : whole.size();
                // Makes one to four changes, by k % 4. A change may hit the same byte twice or
                // write the value already there, so a copy can also come out unharmed.
                for (int flips = 0; flips < 1 + k % 4; ++flips)
                    damaged[static_cast<qsizetype>(random() % span)] = static_cast<char>(random());
            }
            QTest::addRow("corpus %s, damaged %d", std::filesystem::path(file).filename().c_str(),
                          k)
                << damaged;
        }
    }
}

// The reader without the toolkit, which the plugin uses, finds the same black pixels as the
// window in every picture the window opens, and refuses in the same words what it refuses.
void TestPicture::readerWithoutQtAgrees() {
    QFETCH(QByteArray, bytes);
    BlackMask window, core;
    const QString windowError = windowReads(bytes, window);
    const QString coreError = coreReads(bytes, core);
    // The errors are compared first: once they are equal, an empty one means that both readers
    // succeeded and both masks are filled. If both refused, there is no mask to compare.
    QCOMPARE(coreError, windowError);
    if (windowError.isEmpty())
        QVERIFY(core == window);
}

// Runs without a GUI application, so no display is needed; QImage works without one. The moc
// output is included below because the class with Q_OBJECT is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"

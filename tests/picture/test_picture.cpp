#include "disk_full.h"
#include "picture/bitmap_file.h"
#include "picture/canvas.h"
#include "read_only.h"
#include "work_folder.h"

#include <QtTest>

using namespace ondulo;

namespace {

QImage white(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Canvas::kWhite);
    return image;
}

int blackCount(const Canvas& canvas) {
    int n = 0;
    for (int y = 0; y < canvas.image().height(); ++y)
        for (int x = 0; x < canvas.image().width(); ++x)
            n += canvas.isBlack(x, y) ? 1 : 0;
    return n;
}

} // namespace

class TestPicture : public QObject {
    Q_OBJECT
private slots:
    void lineOmitsItsEndPoint();
    void rectangleExcludesRightAndBottom();
    void discIsEightPixelsAcross();
    void onlyPureBlackCounts();
    void maskOfAnotherSize();
    void bitmapRoundTrip();
    void bitmapErrors_data();
    void bitmapErrors();
    void failedSaveKeepsOldFile();
    void diskFullKeepsOldFile();
};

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
    QCOMPARE(blackCount(canvas), 20);
    // Clipped outside the image, drawn where it lies inside.
    canvas.moveTo(-5, 0);
    canvas.lineTo(5, 0);
    QCOMPARE(blackCount(canvas), 25);
}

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
    canvas.rectangle(-1, -1, 442, 101);
    QCOMPARE(blackCount(canvas), 0);
}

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
    QCOMPARE(int(extract_envelope(canvas.blackMask(), 16)[0]), 32767);
    QCOMPARE(int(extract_envelope(canvas.blackMask(), 16)[1]), 0);
}

void TestPicture::maskOfAnotherSize() {
    // A small bitmap: columns and rows beyond it read as not black.
    QImage small(20, 10, QImage::Format_RGB32);
    small.fill(Canvas::kBlack);
    const EnvelopeNodes nodes = extract_envelope(Canvas(small).blackMask(), 8);
    QCOMPARE(int(nodes[19]), 91 * 127 / 100); // lowest black row 9: level 91
    QCOMPARE(int(nodes[20]), 0);
    // A large one: only its top-left 441 x 100 pixels count.
    QImage large = white(640, 480);
    large.setPixel(100, 300, qRgb(0, 0, 0));
    large.setPixel(500, 10, qRgb(0, 0, 0));
    large.setPixel(100, 99, qRgb(0, 0, 0));
    const EnvelopeNodes big = extract_envelope(Canvas(large).blackMask(), 16);
    QCOMPARE(int(big[100]), 327);
    int sounding = 0;
    for (int k = 0; k < kPictureColumns; ++k)
        sounding += big[k] != 0 ? 1 : 0;
    QCOMPARE(sounding, 1);
}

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

void TestPicture::bitmapErrors_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::newRow("not a bitmap") << QByteArray("this is plain text, long enough for a header.") << "Bitmap image is not valid";
    QTest::newRow("empty") << QByteArray() << "Stream read error";
    QTest::newRow("truncated") << QByteArray("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x10\x00\x00\x28\x00\x00\x00", 18) + QByteArray(20, '\0')
                               << "Stream read error";
}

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
                 QString("Cannot open file \"%1\". No such file or directory").arg(folder.path("missing.bmp")));
    }
}

void TestPicture::failedSaveKeepsOldFile() {
    WorkFolder folder;
    writeFile(folder.path("old.bmp"), "old bytes");
    ReadOnly guard(folder.path("old.bmp"));
    REQUIRE_READ_ONLY(guard);
    try {
        save_bitmap(white(441, 100), folder.path("old.bmp"));
        QFAIL("saved over a read-only file");
    } catch (const StreamError& e) {
        QVERIFY2(QString::fromUtf8(e.what()).startsWith(QString("Cannot create file \"%1\". ").arg(folder.path("old.bmp"))), e.what());
    }
    QCOMPARE(readFile(folder.path("old.bmp")), QByteArray("old bytes"));
    QCOMPARE(folder.entries(), QStringList{"old.bmp"});
}

void TestPicture::diskFullKeepsOldFile() {
    WorkFolder folder;
    writeFile(folder.path("old.bmp"), "old bytes");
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

QTEST_GUILESS_MAIN(TestPicture)
#include "test_picture.moc"

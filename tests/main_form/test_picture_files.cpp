#include "bmp_fixture.h"
#include "main_form.h"
#include "picture/canvas.h"
#include "picture_box.h"
#include "read_only.h"
#include "recording_dialogs.h"
#include "work_folder.h"

#include <QLabel>
#include <QtTest>

namespace {

bool blackRow30(int, int y) { return y == 30; }

int bitsOf(const QByteArray& bmp) { return quint8(bmp[28]) | (quint8(bmp[29]) << 8); }

} // namespace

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
    void invalidBitmapKeepsThePicture();
    void cancelChangesNothing();
    void saveAsKeepsTheName();
    void failedSaveKeepsTheOldFile();
    void openedPictureNamesTheSound();

private:
    ondulo::Canvas& canvas() { return window_->findChild<PictureBox*>("BMP_sample")->canvas(); }
    QLabel* nameLabel() { return window_->findChild<QLabel*>("BMP_name"); }

    std::unique_ptr<WorkFolder> folder_;
    RecordingDialogs dialogs_;
    std::unique_ptr<TF1> window_;
};

void TestPictureFiles::init() {
    folder_ = std::make_unique<WorkFolder>();
    dialogs_ = {};
    window_ = std::make_unique<TF1>(dialogs_);
}

void TestPictureFiles::cleanup() {
    window_.reset();
    folder_.reset();
}

void TestPictureFiles::opensEveryDepth_data() {
    QTest::addColumn<int>("bits");
    for (int bits : {1, 4, 8, 24, 32})
        QTest::addRow("%d-bit", bits) << bits;
}

void TestPictureFiles::opensEveryDepth() {
    QFETCH(int, bits);
    const QString path = folder_->path(QString("depth%1.bmp").arg(bits));
    writeFile(path, bmpBytes(bits, 441, 100, blackRow30));
    dialogs_.answers << path;
    window_->OpenBMPClick();
    QCOMPARE(dialogs_.dialogs, QStringList{"OpenBMPDialog"});
    QVERIFY2(dialogs_.errors.isEmpty(), qPrintable(dialogs_.errors.join(';')));
    QCOMPARE(window_->PictureFileName, path);
    QCOMPARE(nameLabel()->text(), QString("depth%1.bmp").arg(bits));
    QCOMPARE(nameLabel()->toolTip(), path);
    window_->BMP2Amp();
    for (int k = 0; k < 441; ++k)
        QCOMPARE(int(window_->EnvelopeNodes[k]), 70 * 32767 / 100);
}

void TestPictureFiles::savingKeepsTheDepth() {
    const QString path = folder_->path("eight.bmp");
    writeFile(path, bmpBytes(8, 441, 100, blackRow30));
    dialogs_.answers << path;
    window_->OpenBMPClick();
    canvas().moveTo(0, 80);
    canvas().lineTo(441, 80);
    window_->SaveBMPClick();
    QVERIFY(dialogs_.errors.isEmpty());
    const QByteArray saved = readFile(path);
    QCOMPARE(bitsOf(saved), 8);
    dialogs_.answers << path;
    window_->OpenBMPClick();
    QVERIFY(canvas().isBlack(200, 30));
    QVERIFY(canvas().isBlack(200, 80));
    QVERIFY(!canvas().isBlack(200, 50));
}

void TestPictureFiles::opensAnotherSizeStretched() {
    const QString path = folder_->path("big.bmp");
    writeFile(path, bmpBytes(24, 640, 480, [](int x, int y) { return y == 300 || (x == 5 && y == 90); }));
    dialogs_.answers << path;
    window_->OpenBMPClick();
    QVERIFY(dialogs_.errors.isEmpty());
    auto* box = window_->findChild<PictureBox*>("BMP_sample");
    QCOMPARE(box->size(), QSize(441, 100));
    QCOMPARE(canvas().image().size(), QSize(640, 480));
    window_->BMP2Amp();
    QCOMPARE(int(window_->EnvelopeNodes[5]), 10 * 32767 / 100);
    QCOMPARE(int(window_->EnvelopeNodes[6]), 0); // row 300 lies below the envelope's rows
}

void TestPictureFiles::refusesOtherExtensions_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("upper case") << "PIC.BMP";
    QTest::newRow("mixed case") << "pic.Bmp";
    QTest::newRow("no extension") << "pic";
    QTest::newRow("png") << "pic.png";
}

void TestPictureFiles::refusesOtherExtensions() {
    QFETCH(QString, name);
    writeFile(folder_->path(name), bmpBytes(24, 441, 100, blackRow30));
    dialogs_.answers << folder_->path(name);
    window_->OpenBMPClick();
    QCOMPARE(dialogs_.messages, QStringList{"Не выбран файл в формате Windows Bitmap (*.bmp)"});
    QCOMPARE(window_->PictureFileName, QString("default.bmp"));
    QVERIFY(canvas().isBlack(220, 0)); // still the default Λ
    QCOMPARE(nameLabel()->text(), QString("default.bmp"));
}

void TestPictureFiles::invalidBitmapKeepsThePicture() {
    const QString path = folder_->path("notes.bmp");
    writeFile(path, "These are notes, not a picture, whatever the name says.");
    dialogs_.answers << path;
    window_->OpenBMPClick();
    QCOMPARE(dialogs_.errors, QStringList{"Bitmap image is not valid."});
    QVERIFY(canvas().isBlack(220, 0));
    QCOMPARE(canvas().image().size(), QSize(441, 100));
    QCOMPARE(nameLabel()->text(), QString("default.bmp"));
}

void TestPictureFiles::cancelChangesNothing() {
    canvas().moveTo(0, 50);
    canvas().lineTo(441, 50); // an unsaved drawing
    window_->OpenBMPClick();  // cancelled before any picture was opened with it
    QVERIFY(dialogs_.messages.isEmpty());
    QVERIFY(canvas().isBlack(300, 50));

    const QString path = folder_->path("other.bmp");
    writeFile(path, bmpBytes(24, 441, 100, blackRow30));
    dialogs_.answers << path;
    window_->OpenBMPClick();
    canvas().moveTo(0, 60);
    canvas().lineTo(441, 60);
    window_->OpenBMPClick(); // cancelled after an open: no reload over the drawing
    QCOMPARE(dialogs_.offered.last(), path);
    QVERIFY(canvas().isBlack(300, 60));
    QVERIFY(dialogs_.messages.isEmpty());
    QVERIFY(dialogs_.errors.isEmpty());
}

void TestPictureFiles::saveAsKeepsTheName() {
    canvas().moveTo(0, 40);
    canvas().lineTo(441, 40);
    dialogs_.answers << folder_->path("copy.bmp");
    window_->SaveBMPasClick();
    QCOMPARE(dialogs_.dialogs, QStringList{"SaveDialog1"});
    QCOMPARE(dialogs_.offered, QStringList{"default.bmp"});
    QCOMPARE(window_->PictureFileName, QString("default.bmp"));
    QCOMPARE(nameLabel()->text(), QString("default.bmp"));
    QVERIFY(ondulo::Canvas(QImage(folder_->path("copy.bmp"))).isBlack(300, 40));
    QVERIFY(!ondulo::Canvas(QImage(folder_->path("default.bmp"))).isBlack(300, 40));

    window_->SaveBMPClick();
    QVERIFY(ondulo::Canvas(QImage(folder_->path("default.bmp"))).isBlack(300, 40));
    const QByteArray copy = readFile(folder_->path("copy.bmp"));
    window_->SaveBMPasClick(); // cancelled: nothing written
    QCOMPARE(readFile(folder_->path("copy.bmp")), copy);
    QVERIFY(dialogs_.errors.isEmpty());
}

void TestPictureFiles::failedSaveKeepsTheOldFile() {
    const QByteArray before = readFile(folder_->path("default.bmp"));
    canvas().moveTo(0, 40);
    canvas().lineTo(441, 40);
    {
        ReadOnly guard(folder_->path("default.bmp"));
        REQUIRE_READ_ONLY(guard);
        window_->SaveBMPClick();
    }
    QCOMPARE(dialogs_.errors.size(), 1);
    const QString expected = QString("Cannot create file \"%1\". ").arg(folder_->path("default.bmp"));
    QVERIFY2(dialogs_.errors.front().startsWith(expected), qPrintable(dialogs_.errors.front()));
    QCOMPARE(readFile(folder_->path("default.bmp")), before);
    QCOMPARE(folder_->entries(), (QStringList{"default.bmp", "default.set"}));
}

void TestPictureFiles::openedPictureNamesTheSound() {
    QDir(folder_->path()).mkdir("bells");
    const QString path = folder_->path("bells/bell.bmp");
    writeFile(path, bmpBytes(1, 441, 100, blackRow30));
    dialogs_.answers << path;
    window_->OpenBMPClick();
    QCOMPARE(window_->SoundFileName, QString("default.wav")); // until the next synthesis
    window_->StartClick();
    QCOMPARE(window_->SoundFileName, folder_->path("bells/bell.wav"));
    QCOMPARE(readFile(folder_->path("bells/bell.wav")).size(), 58 + 88200);
}

QTEST_MAIN(TestPictureFiles)
#include "test_picture_files.moc"

#include "picture/bitmap_file.h"
#include "read_only.h"
#include "settings/settings_file.h"
#include "work_folder.h"

#include <QProcess>
#include <QtTest>

namespace {

struct Run {
    int code;
    QByteArray out;
    QByteArray err;
};

Run render(const QStringList& args) {
    QProcess process;
    process.start(ONDULO_RENDER, args);
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

ondulo::SampleSettings settings(int bits, int channels, int rate, int duration) {
    ondulo::SampleSettings s;
    s.BitsPerSample = bits;
    s.Channels = channels;
    s.SampleRate = rate;
    s.Duration = duration;
    s.HarmonicCount = 1;
    s.Harmonics[0] = {440, 50, 0, 1};
    return s;
}

void makePicture(const QString& path) {
    QImage image(441, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 441; ++x)
        image.setPixel(x, 20, qRgb(0, 0, 0));
    ondulo::save_bitmap(image, path);
}

} // namespace

class TestRender : public QObject {
    Q_OBJECT
private slots:
    void writesBesideThePicture();
    void usageErrors_data();
    void usageErrors();
    void failures_data();
    void failures();
};

void TestRender::writesBesideThePicture() {
    WorkFolder folder;
    QDir(folder.path()).mkdir("pics");
    makePicture(folder.path("pics/bell.bmp"));
    ondulo::SaveSampleSettings(settings(8, 1, 11025, 2), folder.stdPath("default.set"));
    const Run run = render({"pics/bell.bmp"});
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, QByteArray("pics/bell.wav 22050\n"));
    QVERIFY(run.err.isEmpty()); // no progress when stderr is no terminal
    QCOMPARE(readFile(folder.path("pics/bell.wav")).size(), 58 + 22050);

    ondulo::SaveSampleSettings(settings(16, 2, 22050, 1), folder.stdPath("other.set"));
    const Run second = render({"--settings", "other.set", "--output", "out.wav", "pics/bell.bmp"});
    QCOMPARE(second.code, 0);
    QCOMPARE(readFile(folder.path("out.wav")).size(), 58 + 22050 * 4);
}

void TestRender::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no picture") << QStringList{};
    QTest::newRow("two pictures") << QStringList{"a.bmp", "b.bmp"};
    QTest::newRow("unknown option") << QStringList{"--loud", "a.bmp"};
    QTest::newRow("option without value") << QStringList{"a.bmp", "--output"};
    QTest::newRow("output over the picture") << QStringList{"--output", "a.bmp", "a.bmp"};
}

void TestRender::usageErrors() {
    QFETCH(QStringList, args);
    WorkFolder folder;
    const Run run = render(args);
    QCOMPARE(run.code, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY(!run.err.isEmpty());
    QCOMPARE(folder.entries(), QStringList{});
    QCOMPARE(render({"--help"}).code, 0);
    QVERIFY(render({"--help"}).out.contains("--settings"));
}

void TestRender::failures_data() {
    QTest::addColumn<QString>("settingsFile");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("error");
    QTest::newRow("no default.set") << "" << "p.bmp" << "File not found.";
    QTest::newRow("short settings") << "short" << "p.bmp" << "Read beyond end of file.";
    QTest::newRow("12 bits") << "bits12" << "p.bmp" << "Разрядность 12";
    QTest::newRow("not a bitmap") << "ok" << "text.bmp" << "Bitmap image is not valid.";
    QTest::newRow("picture ends early") << "ok" << "cut.bmp" << "Stream read error.";
    QTest::newRow("not .bmp") << "ok" << "p.BMP" << "Выберите BMP-файл для обработки";
    QTest::newRow("read-only output") << "ok" << "ro.bmp" << "File access denied.";
}

void TestRender::failures() {
    QFETCH(QString, settingsFile);
    QFETCH(QString, picture);
    QFETCH(QString, error);
    WorkFolder folder;
    makePicture(folder.path("p.bmp"));
    makePicture(folder.path("ro.bmp"));
    QFile::copy(folder.path("p.bmp"), folder.path("p.BMP"));
    writeFile(folder.path("text.bmp"), "plain text that is no bitmap at all");
    writeFile(folder.path("cut.bmp"), readFile(folder.path("p.bmp")).left(5000));
    writeFile(folder.path("ro.wav"), "old");
    if (settingsFile == "ok")
        ondulo::SaveSampleSettings(settings(16, 1, 11025, 1), folder.stdPath("default.set"));
    else if (settingsFile == "bits12")
        ondulo::SaveSampleSettings(settings(12, 1, 11025, 1), folder.stdPath("default.set"));
    else if (settingsFile == "short")
        writeFile(folder.path("default.set"), QByteArray(100, '\1'));
    ReadOnly guard(folder.path("ro.wav"));
    REQUIRE_READ_ONLY(guard);

    const QStringList before = folder.entries();
    const Run run = render({picture});
    QCOMPARE(run.code, 1);
    QVERIFY2(QString::fromUtf8(run.err).contains(error), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QCOMPARE(folder.entries(), before);
    QCOMPARE(readFile(folder.path("ro.wav")), QByteArray("old"));
}

QTEST_GUILESS_MAIN(TestRender)
#include "test_render.moc"

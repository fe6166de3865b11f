#include "bmp_fixture.h"
#include "main_form/picture_box.h"
#include "qt_path/local_path.h"
#include "settings/settings_file.h"
#include "window_drag.h"
#include "window_fixture.h"

#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QUrl>
#include <QtTest>
#include <filesystem>
#include <sys/stat.h>

namespace {

bool blackRow30(int, int y) {
    return y == 30;
}

} // namespace

class TestOpenFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensEachKindByItsExtension();
    void refusesOtherExtensions_data();
    void refusesOtherExtensions();
    void missingFilesFailAsTheCommandsDo();
    void soundsOpenForAnalysis_data();
    void soundsOpenForAnalysis();
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();
    void namesThatAreNoUtf8Open();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void languageRefused_data();
    void languageRefused();

private:
    const ondulo::Canvas& canvas() const {
        return f_->get<ondulo::PictureBox>("BMP_sample")->canvas();
    }
    void writePicture(const QString& name) {
        writeFile(f_->folder.path(name), bmpBytes(24, 441, 100, blackRow30));
    }
    void writeSettings(const QString& name) {
        ondulo::SampleSettings s = ondulo::first_start_settings();
        s.SampleRate = 22050;
        s.Channels = 2;
        ondulo::SaveSampleSettings(s, f_->folder.stdPath(name));
    }

    std::unique_ptr<WindowFixture> f_;
};

void TestOpenFiles::init() {
    f_ = std::make_unique<WindowFixture>();
}

void TestOpenFiles::cleanup() {
    f_.reset();
}

void TestOpenFiles::opensEachKindByItsExtension() {
    writePicture("bell.bmp");
    writeSettings("low.set");
    writeFile(f_->folder.path("tone.wav"), "any sound");
    // Relative names, as typed on a command line, become full paths as a dialog gives them.
    f_->window->openFiles({"low.set", "bell.bmp", "tone.wav"});
    QVERIFY2(f_->dialogs.errors.isEmpty(), qPrintable(f_->dialogs.errors.join(';')));
    QVERIFY(f_->dialogs.messages.isEmpty());
    QVERIFY(f_->dialogs.dialogs.isEmpty()); // no dialog was shown
    QCOMPARE(f_->window->PictureFileName(), f_->folder.path("bell.bmp"));
    QCOMPARE(f_->get<QLabel>("BMP_name")->text(), QString("bell.bmp"));
    QVERIFY(canvas().isBlack(200, 30));
    QCOMPARE(f_->window->SettingsFileName(), f_->folder.path("low.set"));
    QCOMPARE(f_->window->SampleSettings().SampleRate, 22050);
    QCOMPARE(f_->get<QLabel>("SETfilename")->text(), QString("Файл настроек: low.set"));
    QCOMPARE(f_->window->SoundFileName(), f_->folder.path("tone.wav"));
    QCOMPARE(f_->get<QPushButton>("OpenWAV")->text(), QString("WAV-файл: tone.wav"));
    // Start then writes the picture's sound beside it.
    f_->window->StartClick();
    QCOMPARE(f_->window->SoundFileName(), f_->folder.path("bell.wav"));
    QCOMPARE(readFile(f_->folder.path("bell.wav")).size(), 58 + 22050 * 2 * 2);
}

void TestOpenFiles::refusesOtherExtensions_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("upper-case picture") << "BELL.BMP";
    QTest::newRow("text") << "notes.txt";
    QTest::newRow("no extension") << "bell";
}

void TestOpenFiles::refusesOtherExtensions() {
    QFETCH(QString, name);
    writePicture(name);
    f_->window->openFiles({name});
    QCOMPARE(f_->dialogs.messages.size(), 1);
    QVERIFY2(f_->dialogs.messages.front().contains(name), qPrintable(f_->dialogs.messages.front()));
    QCOMPARE(f_->window->PictureFileName(), QString("default.bmp"));
    QCOMPARE(f_->window->SettingsFileName(), QString("default.set"));
    QCOMPARE(f_->window->SoundFileName(), QString("default.wav"));
    QVERIFY(canvas().isBlack(220, 0)); // still the default Λ
}

void TestOpenFiles::missingFilesFailAsTheCommandsDo() {
    f_->window->openFiles({"gone.bmp", "gone.set", "gone.wav"});
    const QString picture = f_->folder.path("gone.bmp");
    QCOMPARE(
        f_->dialogs.errors,
        (QStringList{QString("Cannot open file \"%1\". No such file or directory.").arg(picture),
                     "File not found."}));
    // As after the commands: the picture keeps its name, label and content; the settings' name
    // is taken, their label and contents stay; the sound is only named, as the player opens it
    // when it plays.
    QCOMPARE(f_->window->PictureFileName(), QString("default.bmp"));
    QCOMPARE(f_->get<QLabel>("BMP_name")->text(), QString("default.bmp"));
    QVERIFY(canvas().isBlack(220, 0));
    QCOMPARE(f_->window->SettingsFileName(), f_->folder.path("gone.set"));
    QCOMPARE(f_->window->SoundFileName(), f_->folder.path("gone.wav"));
}

void TestOpenFiles::soundsOpenForAnalysis_data() {
    QTest::addColumn<QString>("sound");
    QTest::addColumn<bool>("alt"); // dropped with Alt held
    QTest::newRow("a FLAC file") << "made.flac" << false;
    QTest::newRow("a WAV file dropped with Alt") << "made.wav" << true;
}

// A sound the renderer made opens for analysis into the picture and settings that make it:
// Start then writes the same sound; the picture is named beside the sound (a picture there
// already keeps its name to itself), and the line says how near it came. A file that is no
// sound is refused, and nothing changes.
void TestOpenFiles::soundsOpenForAnalysis() {
    QFETCH(QString, sound);
    QFETCH(bool, alt);
    writePicture("made.bmp");
    ondulo::SampleSettings s = ondulo::first_start_settings();
    s.SampleRate = 22050;
    s.Harmonics[1].Enabled = 1;
    s.HarmonicCount = 2;
    ondulo::SaveSampleSettings(s, f_->folder.stdPath("made.set"));
    const auto renderTo = [this](const QString& output) {
        QProcess render;
        render.setWorkingDirectory(f_->folder.path());
        render.start(ONDULO_RENDER, {"-q", "-s", "made.set", "-o", output, "made.bmp"});
        return render.waitForFinished(30000) && render.exitCode() == 0;
    };
    QVERIFY(renderTo(sound));
    QVERIFY(renderTo("first.wav"));

    f_->window->openFiles({sound}, alt);
    QVERIFY2(f_->dialogs.messages.isEmpty(), qPrintable(f_->dialogs.messages.join(';')));
    QCOMPARE(f_->window->PictureFileName(), f_->folder.path("made-2.bmp"));
    QCOMPARE(f_->get<QLabel>("FitLine")->text(), QString("совпадение полное"));
    QCOMPARE(f_->window->SampleSettings().SampleRate, 22050);
    QCOMPARE(f_->window->SampleSettings().HarmonicCount, 2);
    QVERIFY(!QFile::exists(f_->folder.path("made-2.bmp"))); // not saved yet
    // Undone, the name and the line go back with the picture and settings; redone, they return.
    f_->window->undoPicture();
    QVERIFY(f_->window->PictureFileName() != f_->folder.path("made-2.bmp"));
    QCOMPARE(f_->get<QLabel>("FitLine")->text(), QString());
    f_->window->redoPicture();
    QCOMPARE(f_->window->PictureFileName(), f_->folder.path("made-2.bmp"));
    QCOMPARE(f_->get<QLabel>("FitLine")->text(), QString("совпадение полное"));
    f_->window->StartClick();
    const QByteArray first = readFile(f_->folder.path("first.wav"));
    QCOMPARE(readFile(f_->folder.path("made-2.wav")).mid(44), first.mid(44));

    // Refused in the standard error box, nothing changed: a file that is no sound, and a pipe,
    // which is never opened for reading (nothing would ever answer).
    writeFile(f_->folder.path("notes.flac"), "a list, not a sound\n");
    QCOMPARE(::mkfifo(f_->folder.stdPath("pipe.flac").c_str(), 0600), 0);
    const ondulo::SampleSettings before = f_->window->SampleSettings();
    f_->window->openFiles({"notes.flac"});
    f_->window->openFiles({"pipe.flac"});
    QVERIFY(f_->dialogs.messages.isEmpty());
    QCOMPARE(f_->dialogs.errors.size(), 2);
    QVERIFY2(f_->dialogs.errors[0].contains("notes.flac"), qPrintable(f_->dialogs.errors[0]));
    QVERIFY2(f_->dialogs.errors[1].contains("канал или устройство"),
             qPrintable(f_->dialogs.errors[1]));
    QVERIFY(f_->window->SampleSettings() == before);
    QCOMPARE(f_->window->PictureFileName(), f_->folder.path("made-2.bmp"));
}

void TestOpenFiles::namesKeepTheirBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8") << QByteArray("/tmp/звук ♪ 𝄞.bmp");
    QTest::newRow("Latin-1") << QByteArray("/tmp/d\xe9"
                                           "f.flac");
    QTest::newRow("two bytes apart") << QByteArray("\xff\xfe"
                                                   ".set");
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf"
                                                  "b");
    QTest::newRow("cut short") << QByteArray("x\xe2\x82");
    QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80"
                                               ".wav");
    QTest::newRow("beyond Unicode") << QByteArray("\xf4\x90\x80\x80");
}

// A name read from the system is given back byte for byte, whatever its bytes; one that is
// UTF-8 reads as its text.
void TestOpenFiles::namesKeepTheirBytes() {
    QFETCH(QByteArray, bytes);
    const QString text = ondulo::from_local_path(bytes.toStdString());
    QCOMPARE(QByteArray::fromStdString(ondulo::to_local_path(text)), bytes);
    if (QString::fromUtf8(bytes).toUtf8() == bytes)
        QCOMPARE(text, QString::fromUtf8(bytes));
}

// Sounds named in another encoding (a byte that is no UTF-8) open from a drop, are analysed,
// and their pictures are saved beside each under its own name: two names that differ only in
// that byte never share a picture. A picture under such a name opens from the command line's
// text, and Start writes its sound beside it.
void TestOpenFiles::namesThatAreNoUtf8Open() {
    writePicture("made.bmp");
    QProcess render;
    render.setWorkingDirectory(f_->folder.path());
    render.start(ONDULO_RENDER, {"-q", "-o", "made.flac", "made.bmp"});
    QVERIFY(render.waitForFinished(30000) && render.exitCode() == 0);
    const std::string folder =
        f_->folder.stdPath("made.flac")
            .substr(0, f_->folder.stdPath("made.flac").size() - std::string("made.flac").size());
    // Qt lists no name that is no UTF-8, so the folder's own removal would leave these behind.
    const auto removeNames = qScopeGuard([&folder] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            std::filesystem::remove(entry.path(), error);
    });
    TF1& window = *f_->window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const std::string name : {"d\xe9"
                                   "f",
                                   "d\xe8"
                                   "f"}) {
        std::filesystem::copy_file(folder + "made.flac", folder + name + ".flac");
        QMimeData mime;
        mime.setData("text/uri-list",
                     "file://" +
                         QByteArray::fromStdString(folder + name + ".flac").toPercentEncoding("/") +
                         "\r\n");
        QVERIFY(dragAndDrop(window, window.rect().center(), mime));
        QVERIFY2(f_->dialogs.errors.isEmpty(), qPrintable(f_->dialogs.errors.join(';')));
        QCOMPARE(ondulo::to_local_path(window.PictureFileName()), folder + name + ".bmp");
        window.SaveBMPClick();
        QVERIFY(std::filesystem::is_regular_file(folder + name + ".bmp"));
    }
    std::filesystem::remove(folder + "made.bmp");
    window.openFiles({ondulo::from_local_path(folder + "d\xe9"
                                                       "f.bmp")});
    QVERIFY2(f_->dialogs.errors.isEmpty(), qPrintable(f_->dialogs.errors.join(';')));
    QCOMPARE(ondulo::to_local_path(window.PictureFileName()), folder + "d\xe9"
                                                                       "f.bmp");
    window.StartClick();
    QVERIFY(std::filesystem::is_regular_file(folder + "d\xe9"
                                                      "f.wav"));
}

void TestOpenFiles::helpAndVersionNeedNoDisplay_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ondulo --version") << ONDULO_APP << "--version"
                                      << "ondulo " ONDULO_VERSION "\n";
    QTest::newRow("ondulo --help") << ONDULO_APP << "--help"
                                   << "Usage: ondulo [--lang en|ru] [FILE...]";
    QTest::newRow("ondulo-render --version") << ONDULO_RENDER << "--version"
                                             << "ondulo-render " ONDULO_VERSION "\n";
    QTest::newRow("ondulo-render --help") << ONDULO_RENDER << "--help"
                                          << "Usage: ondulo-render";
}

void TestOpenFiles::helpAndVersionNeedNoDisplay() {
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
    process.start(program, {option});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(QString::fromUtf8(process.readAllStandardOutput()).startsWith(expected),
             qPrintable(expected));
}

void TestOpenFiles::languageRefused_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("another language") << QStringList{"--lang", "de"};
    QTest::newRow("none given") << QStringList{"--lang"};
    QTest::newRow("after =") << QStringList{"--lang=fr", "default.bmp"};
}

// A language the window does not speak is refused before anything opens, display or not.
void TestOpenFiles::languageRefused() {
    QFETCH(QStringList, args);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
    process.start(ONDULO_APP, args);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains("--lang takes en or ru"));
}

QTEST_MAIN(TestOpenFiles)
#include "test_open_files.moc"

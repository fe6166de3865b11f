// The sound delivered from the window: exported as a sampler instrument, dragged out as a file.

#include "main_form/sound_drag.h"
#include "preview/preview_form.h"
#include "qt_path/local_path.h"
#include "settings/settings_file.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>
#include <thread>

namespace {

quint32 u32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// The field at `offset` of the first record of SoundFont chunk `code` in `bank`.
QByteArray firstRecord(const QByteArray& bank, const char* code, int size) {
    const qsizetype at = bank.indexOf(code);
    return at < 0 ? QByteArray() : bank.mid(at + 8, size);
}

} // namespace

class TestSoundDelivery : public QObject {
    Q_OBJECT
private slots:
    void exportsInstrument_data();
    void exportsInstrument();
    void exportRefusesOtherNames();
    void dragSynthesisesFirst();
    void uriListKeepsBytes();
};

void TestSoundDelivery::exportsInstrument_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("note");
    QTest::addColumn<bool>("repeat");
    QTest::newRow("SoundFont, looped at 64") << "bank.sf2" << 64 << true;
    QTest::newRow("SoundFont, once at 48") << "bank.sf2" << 48 << false;
    QTest::newRow("SFZ, looped at 72") << "kit.sfz" << 72 << true;
    QTest::newRow("SFZ, once") << "kit.sfz" << 60 << false;
}

// The sound as the window has it, at the preview's note and «Повтор».
void TestSoundDelivery::exportsInstrument() {
    QFETCH(QString, name);
    QFETCH(int, note);
    QFETCH(bool, repeat);
    WindowFixture f;
    TPreviewForm* preview = f.window->PreviewForm();
    findWidget<QSpinBox>(*preview, "MidiNote")->setValue(note);
    findWidget<QCheckBox>(*preview, "RepeatBox")->setChecked(repeat);
    auto* action = f.window->findChild<QAction*>("ExportInstrument");
    QVERIFY(action != nullptr);
    f.dialogs.answers << f.folder.path(name);
    action->trigger();
    QCOMPARE(f.dialogs.dialogs, QStringList{"ExportInstrumentDialog"});
    QCOMPARE(f.dialogs.offered.front(), QString("default.sf2"));
    QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join('\n')));
    const ondulo::SampleSettings& settings = f.window->SampleSettings();
    const qint64 frames = qint64(settings.SampleRate) * settings.Duration / 441 * 441;
    if (name.endsWith(".sf2")) {
        const QByteArray bank = readFile(f.folder.path(name));
        const QByteArray header = firstRecord(bank, "shdr", 46);
        QCOMPARE(header.left(8), QByteArray("default\0", 8));
        QCOMPARE(qint64(u32(header, 24) - u32(header, 20)), frames);
        QCOMPARE(int(quint8(header[40])), note);
        // The zone's sample mode: looping (1) or not (0).
        const QByteArray gens = bank.mid(bank.indexOf("igen") + 8);
        qsizetype at = 0;
        while (at < gens.size() && qFromLittleEndian<quint16>(gens.constData() + at) != 54)
            at += 4;
        QCOMPARE(int(qFromLittleEndian<quint16>(gens.constData() + at + 2)), repeat ? 1 : 0);
    } else {
        const QString text = QString::fromUtf8(readFile(f.folder.path(name)));
        QVERIFY(text.contains(QString("pitch_keycenter=%1").arg(note)));
        QVERIFY(text.contains("sample=samples/kit.wav"));
        QCOMPARE(text.contains("loop_mode=loop_continuous"), repeat);
        QCOMPARE(readFile(f.folder.path("samples/kit.wav")).contains("smpl"), repeat);
    }
}

// A name of neither format is refused in words, and nothing is written.
void TestSoundDelivery::exportRefusesOtherNames() {
    WindowFixture f;
    f.dialogs.answers << f.folder.path("sound.wav");
    f.window->findChild<QAction*>("ExportInstrument")->trigger();
    QCOMPARE(f.dialogs.messages.size(), 1);
    QVERIFY(f.dialogs.messages.front().contains(".sf2"));
    QVERIFY(!QFile::exists(f.folder.path("sound.wav")));
}

// The sound is current once Start wrote it, and no longer after an edit or a newer settings
// file; a drag then writes it again first.
void TestSoundDelivery::dragSynthesisesFirst() {
    WindowFixture f;
    auto* drag = f.get<QLabel>("BMP_name")->findChild<ondulo::SoundDrag*>();
    QVERIFY(drag != nullptr);
    QVERIFY(!drag->soundCurrent());
    f.window->StartClick();
    QVERIFY(drag->soundCurrent());
    const QString sound = f.folder.path("default.wav");
    const QByteArray written = readFile(sound);

    f.window->document().setDuration(f.window->SampleSettings().Duration + 1);
    QCoreApplication::processEvents();
    QVERIFY(!drag->soundCurrent());
    f.window->StartClick();
    QVERIFY(drag->soundCurrent());
    QVERIFY(readFile(sound) != written);

    // Settings saved by something else, after the sound.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ondulo::SaveSampleSettings(f.window->SampleSettings(), f.folder.stdPath("default.set"));
    QVERIFY(!drag->soundCurrent());
    QFile::remove(sound);
    f.window->StartClick();
    QVERIFY(drag->soundCurrent());
}

// A file name that is no UTF-8 goes out as its bytes, percent-encoded.
void TestSoundDelivery::uriListKeepsBytes() {
    const QString name = ondulo::from_local_path("/tmp/\xff\xfe звук 1%.wav");
    QCOMPARE(ondulo::SoundDrag::uriList(name),
             QByteArray("file:///tmp/%FF%FE%20%D0%B7%D0%B2%D1%83%D0%BA%201%25.wav\r\n"));
}

QTEST_MAIN(TestSoundDelivery)
#include "test_sound_delivery.moc"

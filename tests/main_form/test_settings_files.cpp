#include "main_form.h"
#include "read_only.h"
#include "recording_dialogs.h"
#include "settings/settings_file.h"
#include "work_folder.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

namespace {

QByteArray ints(const std::vector<qint32>& values) {
    QByteArray bytes;
    for (qint32 v : values)
        for (int b = 0; b < 4; ++b)
            bytes.append(char(quint32(v) >> (8 * b)));
    return bytes;
}

// Stereo 22050 Hz, 3 s, 4 rows; copy c of row k holds frequency 100 * (c + 1) + k, amplitude
// 10 + k, phase 0, and row 2 is off in the last copy.
QByteArray differingCopies() {
    std::vector<qint32> v = {11025, 4, 3, 2, 16, 11025, 11025, 22050};
    for (int copy = 0; copy < 3; ++copy)
        for (int k = 1; k <= 10; ++k) {
            v.insert(v.end(), {100 * (copy + 1) + k, 10 + k, 0, (copy == 2 && k == 2) ? 0 : 1});
        }
    return ints(v);
}

} // namespace

class TestSettingsFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadShowsTheLastCopy();
    void longerFileLoads();
    void shortFileFailsHalfWay();
    void refusesOtherExtensions_data();
    void refusesOtherExtensions();
    void cancelChangesNothing();
    void saveAsAdoptsTheName();
    void readOnlyFileLoadsButIsNotOverwritten();

private:
    template <typename T> T* get(const char* name) { return window_->findChild<T*>(QString::fromLatin1(name)); }
    void open(const QString& path) {
        dialogs_.answers << path;
        window_->OpenSETbuttonClick();
    }

    std::unique_ptr<WorkFolder> folder_;
    RecordingDialogs dialogs_;
    std::unique_ptr<TF1> window_;
};

void TestSettingsFiles::init() {
    folder_ = std::make_unique<WorkFolder>();
    dialogs_ = {};
    window_ = std::make_unique<TF1>(dialogs_);
}

void TestSettingsFiles::cleanup() {
    window_.reset();
    folder_.reset();
}

void TestSettingsFiles::loadShowsTheLastCopy() {
    const QString path = folder_->path("copies.set");
    writeFile(path, differingCopies());
    open(path);
    QCOMPARE(dialogs_.dialogs, QStringList{"OpenSETDialog"});
    QVERIFY(dialogs_.errors.isEmpty());
    QCOMPARE(window_->SampleSettings.SampleRate, 22050);
    QVERIFY(get<QRadioButton>("RadioButton22050")->isChecked());
    QVERIFY(get<QRadioButton>("RadioButtonStereo")->isChecked());
    QCOMPARE(get<QLineEdit>("Edit1")->text(), QString("301"));
    QCOMPARE(get<QLineEdit>("Edit13")->text(), QString("13"));
    QCOMPARE(get<QLineEdit>("Duration_text")->text(), QString("3"));
    QCOMPARE(get<QLabel>("Label16")->text(), QString("длительность 3 сек, число гармоник 4"));
    QCOMPARE(get<QLabel>("SETfilename")->text(), QString("Файл настроек: copies.set"));
    QCOMPARE(get<QLabel>("SETfilename")->toolTip(), path);
    QCOMPARE(window_->SettingsFileName, path);
    // Row 2 is off in the file: disabled, while its box keeps its tick.
    QVERIFY(!get<QLineEdit>("Edit2")->isEnabled());
    QVERIFY(get<QCheckBox>("EditEnabler2")->isChecked());
    QVERIFY(get<QLineEdit>("Edit3")->isEnabled());
    QVERIFY(dialogs_.warnings.isEmpty());
}

void TestSettingsFiles::longerFileLoads() {
    const QString path = folder_->path("long.set");
    writeFile(path, differingCopies() + QByteArray(88, '\x55'));
    open(path);
    QVERIFY(dialogs_.errors.isEmpty());
    QCOMPARE(get<QLineEdit>("Edit10")->text(), QString("310"));
}

void TestSettingsFiles::shortFileFailsHalfWay() {
    const QString path = folder_->path("short.set");
    writeFile(path, differingCopies().left(100));
    open(path);
    QCOMPARE(dialogs_.errors, QStringList{"Read beyond end of file."});
    QCOMPARE(window_->SettingsFileName, path);
    QCOMPARE(get<QLabel>("SETfilename")->text(), QString("Файл настроек: short.set"));
    // The fields read are new; the panel still shows the earlier values.
    QCOMPARE(window_->SampleSettings.SampleRate, 22050);
    QCOMPARE(window_->SampleSettings.Harmonics[4].Frequency, 105);
    QCOMPARE(window_->SampleSettings.Harmonics[4].Amplitude, 0);
    QCOMPARE(get<QLineEdit>("Edit1")->text(), QString("440"));
    QVERIFY(get<QRadioButton>("RadioButton44100")->isChecked());
}

void TestSettingsFiles::refusesOtherExtensions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("SOUND.SET") << "SOUND.SET" << false;
    QTest::newRow("notes.txt") << "notes.txt" << false;
    QTest::newRow("no extension") << "sound" << false;
    QTest::newRow("sound.set") << "sound.set" << true;
}

void TestSettingsFiles::refusesOtherExtensions() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    writeFile(folder_->path(name), differingCopies());
    open(folder_->path(name));
    QCOMPARE(dialogs_.messages.isEmpty(), accepted);
    if (!accepted)
        QCOMPARE(dialogs_.messages, QStringList{"Не выбран файл настроек звука (*.set)"});
    QCOMPARE(window_->SettingsFileName, accepted ? folder_->path(name) : QString("default.set"));
    QCOMPARE(window_->SampleSettings.SampleRate, accepted ? 22050 : 44100);
}

void TestSettingsFiles::cancelChangesNothing() {
    const QString path = folder_->path("copies.set");
    writeFile(path, differingCopies());
    window_->OpenSETbuttonClick(); // cancelled before any file was chosen
    QVERIFY(dialogs_.messages.isEmpty());
    open(path);
    get<QLineEdit>("Edit1")->setText("999"); // a change in the panel
    window_->OpenSETbuttonClick();          // cancelled: no reload over it
    QCOMPARE(dialogs_.offered.last(), path);
    QCOMPARE(window_->SampleSettings.Harmonics[0].Frequency, 999);
    QCOMPARE(get<QLineEdit>("Edit1")->text(), QString("999"));
    QVERIFY(dialogs_.messages.isEmpty());
}

void TestSettingsFiles::saveAsAdoptsTheName() {
    get<QLineEdit>("Edit1")->setText("555");
    dialogs_.answers << folder_->path("notes.txt");
    window_->SaveSETasClick();
    QCOMPARE(dialogs_.dialogs, QStringList{"SaveSET"});
    QCOMPARE(dialogs_.offered, QStringList{"default.set"});
    QCOMPARE(window_->SettingsFileName, folder_->path("notes.txt"));
    QCOMPARE(get<QLabel>("SETfilename")->text(), QString("Файл настроек: notes.txt"));
    QCOMPARE(readFile(folder_->path("notes.txt")).size(), 512);

    // The save command now writes to that name; default.set stays as it was.
    const QByteArray defaults = readFile(folder_->path("default.set"));
    get<QLineEdit>("Edit1")->setText("666");
    window_->SaveSETbuttonClick();
    ondulo::SampleSettings saved;
    ondulo::LoadSampleSettings(saved, folder_->stdPath("notes.txt"));
    QCOMPARE(saved.Harmonics[0].Frequency, 666);
    QCOMPARE(readFile(folder_->path("default.set")), defaults);

    // Cancelled: nothing changes. The load command refuses the .txt name.
    window_->SaveSETasClick();
    QCOMPARE(window_->SettingsFileName, folder_->path("notes.txt"));
    open(folder_->path("notes.txt"));
    QCOMPARE(dialogs_.messages, QStringList{"Не выбран файл настроек звука (*.set)"});
    QVERIFY(dialogs_.errors.isEmpty());
}

void TestSettingsFiles::readOnlyFileLoadsButIsNotOverwritten() {
    const QString path = folder_->path("locked.set");
    writeFile(path, differingCopies());
    ReadOnly guard(path);
    REQUIRE_READ_ONLY(guard);
    open(path);
    QVERIFY(dialogs_.errors.isEmpty());
    QCOMPARE(window_->SampleSettings.SampleRate, 22050);
    get<QLineEdit>("Edit1")->setText("777");
    window_->SaveSETbuttonClick();
    QCOMPARE(dialogs_.errors, QStringList{"File access denied."});
    QCOMPARE(readFile(path), differingCopies());
    // Save as onto it fails too, and keeps the current name.
    dialogs_.answers << path;
    window_->SettingsFileName = folder_->path("default.set");
    window_->SaveSETasClick();
    QCOMPARE(dialogs_.errors.size(), 2);
    QCOMPARE(window_->SettingsFileName, folder_->path("default.set"));
    QCOMPARE(readFile(path), differingCopies());
    QCOMPARE(folder_->entries(), (QStringList{"default.bmp", "default.set", "locked.set"}));
}

QTEST_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"

/*
 * Drives the window's commands for opening, saving and renaming a sound settings file, with dialog
 * answers queued beforehand instead of real dialogs. The tests write a file with known bytes into
 * the fixture's work folder, run a command, then compare three places that can disagree: the
 * settings held in memory, the controls of the panel, and the bytes on disk. The dialogs object
 * records the messages, errors and names offered, so a test also sees what the user was told. A
 * command run with no answer queued counts as cancelled.
 */
#include "read_only.h"
#include "settings/settings_file.h"
#include "window_fixture.h"

#include "little_endian.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <QtTest>

namespace {

// Stereo 22050 Hz, 3 s, 4 rows; copy c of row k holds frequency 100 * (c + 1) + k, amplitude
// 10 + k, phase 0, and row 2 is off in the last copy.
QByteArray differingCopies() {
    // Eight header ints and 3 * 10 * 4 row ints make 128 ints, or 512 bytes, the size a saved file
    // has too. Only the last header int is 22050, so a test that finds this rate knows which int
    // it came from.
    std::vector<qint32> v = {11025, 4, 3, 2, 16, 11025, 11025, 22050};
    for (int copy = 0; copy < 3; ++copy)
        for (int k = 1; k <= 10; ++k) {
            // The frequency tells the copies apart: row 1 is 101, 201 and 301. The amplitude is
            // the same in each copy.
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
    // The answer has to be queued before the click, as the dialog takes it during the click.
    void open(const QString& path) {
        f_->dialogs.answers << path;
        f_->window->OpenSETbuttonClick();
    }

    std::unique_ptr<WindowFixture> f_;
};

// Qt Test runs this before each test and each data row, so every case starts with a new window
// holding the default settings.
void TestSettingsFiles::init() {
    f_ = std::make_unique<WindowFixture>();
}

void TestSettingsFiles::cleanup() {
    f_.reset();
}

void TestSettingsFiles::loadShowsTheLastCopy() {
    const QString path = f_->folder.path("copies.set");
    writeFile(path, differingCopies());
    open(path);
    QCOMPARE(f_->dialogs.dialogs, QStringList{"OpenSETDialog"});
    QVERIFY(f_->dialogs.errors.isEmpty());
    QCOMPARE(f_->window->SampleSettings().SampleRate, 22050);
    QVERIFY(f_->get<QRadioButton>("RadioButton22050")->isChecked());
    QVERIFY(f_->get<QRadioButton>("RadioButtonStereo")->isChecked());
    // 301 is 100 * 3 + 1, row 1 of the last copy; 101 or 201 here would mean that an earlier copy
    // won. Edit13 is the amplitude of row 3, 10 + 3.
    QCOMPARE(f_->get<QLineEdit>("Edit1")->text(), QString("301"));
    QCOMPARE(f_->get<QLineEdit>("Edit13")->text(), QString("13"));
    QCOMPARE(f_->get<QLineEdit>("Duration_text")->text(), QString("3"));
    QCOMPARE(f_->get<QLabel>("Label16")->text(), QString("длительность 3 сек, число гармоник 4"));
    QCOMPARE(f_->get<QLabel>("SETfilename")->text(), QString("Файл настроек: copies.set"));
    QCOMPARE(f_->get<QLabel>("SETfilename")->toolTip(), path);
    QCOMPARE(f_->window->SettingsFileName(), path);
    // Row 2 is off in the file: disabled, while its box keeps its tick.
    QVERIFY(!f_->get<QLineEdit>("Edit2")->isEnabled());
    QVERIFY(f_->get<QCheckBox>("EditEnabler2")->isChecked());
    QVERIFY(f_->get<QLineEdit>("Edit3")->isEnabled());
    QVERIFY(f_->dialogs.warnings.isEmpty());
}

void TestSettingsFiles::longerFileLoads() {
    const QString path = f_->folder.path("long.set");
    // 512 + 88 = 600 bytes: what follows the last copy is ignored, and Edit10 still shows 100 * 3
    // + 10.
    writeFile(path, differingCopies() + QByteArray(88, '\x55'));
    open(path);
    QVERIFY(f_->dialogs.errors.isEmpty());
    QCOMPARE(f_->get<QLineEdit>("Edit10")->text(), QString("310"));
}

void TestSettingsFiles::shortFileFailsHalfWay() {
    const QString path = f_->folder.path("short.set");
    // 100 bytes are 25 ints: the 8 of the header, four whole rows of the first copy, and the
    // frequency of row 5, which is 100 + 5. The amplitude of that row would be 15 but is never
    // reached, so it is still 0.
    writeFile(path, differingCopies().left(100));
    open(path);
    QCOMPARE(f_->dialogs.errors, QStringList{"Read beyond end of file."});
    // The name is taken over even though the load failed.
    QCOMPARE(f_->window->SettingsFileName(), path);
    QCOMPARE(f_->get<QLabel>("SETfilename")->text(), QString("Файл настроек: short.set"));
    // The fields read are new; the panel still shows the earlier values.
    QCOMPARE(f_->window->SampleSettings().SampleRate, 22050);
    QCOMPARE(f_->window->SampleSettings().Harmonics[4].Frequency, 105);
    QCOMPARE(f_->window->SampleSettings().Harmonics[4].Amplitude, 0);
    QCOMPARE(f_->get<QLineEdit>("Edit1")->text(), QString("440"));
    QVERIFY(f_->get<QRadioButton>("RadioButton44100")->isChecked());
}

void TestSettingsFiles::refusesOtherExtensions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // The extension is compared with its case, so capitals are refused.
    QTest::newRow("SOUND.SET") << "SOUND.SET" << false;
    QTest::newRow("notes.txt") << "notes.txt" << false;
    QTest::newRow("no extension") << "sound" << false;
    QTest::newRow("sound.set") << "sound.set" << true;
}

void TestSettingsFiles::refusesOtherExtensions() {
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // The contents are valid under each name, so only the name can be the cause of a refusal.
    writeFile(f_->folder.path(name), differingCopies());
    open(f_->folder.path(name));
    QCOMPARE(f_->dialogs.messages.isEmpty(), accepted);
    if (!accepted)
        QCOMPARE(f_->dialogs.messages, QStringList{"Не выбран файл настроек звука (*.set)"});
    QCOMPARE(f_->window->SettingsFileName(),
             accepted ? f_->folder.path(name) : QString("default.set"));
    QCOMPARE(f_->window->SampleSettings().SampleRate, accepted ? 22050 : 44100);
}

void TestSettingsFiles::cancelChangesNothing() {
    const QString path = f_->folder.path("copies.set");
    writeFile(path, differingCopies());
    f_->window->OpenSETbuttonClick(); // cancelled before any file was chosen
    QVERIFY(f_->dialogs.messages.isEmpty());
    open(path);
    f_->get<QLineEdit>("Edit1")->setText("999"); // a change in the panel
    f_->window->OpenSETbuttonClick();            // cancelled: no reload over it
    // The dialog starts from the current file, which is the one just loaded.
    QCOMPARE(f_->dialogs.offered.last(), path);
    QCOMPARE(f_->window->SampleSettings().Harmonics[0].Frequency, 999);
    QCOMPARE(f_->get<QLineEdit>("Edit1")->text(), QString("999"));
    QVERIFY(f_->dialogs.messages.isEmpty());
}

void TestSettingsFiles::saveAsAdoptsTheName() {
    f_->get<QLineEdit>("Edit1")->setText("555");
    // Saving does not check the extension, while loading does; the end of this test relies on that
    // difference.
    f_->dialogs.answers << f_->folder.path("notes.txt");
    f_->window->SaveSETasClick();
    QCOMPARE(f_->dialogs.dialogs, QStringList{"SaveSET"});
    QCOMPARE(f_->dialogs.offered, QStringList{"default.set"});
    QCOMPARE(f_->window->SettingsFileName(), f_->folder.path("notes.txt"));
    QCOMPARE(f_->get<QLabel>("SETfilename")->text(), QString("Файл настроек: notes.txt"));
    QCOMPARE(readFile(f_->folder.path("notes.txt")).size(), 512);

    // The save command now writes to that name; default.set stays as it was.
    const QByteArray defaults = readFile(f_->folder.path("default.set"));
    f_->get<QLineEdit>("Edit1")->setText("666");
    f_->window->SaveSETbuttonClick();
    ondulo::SampleSettings saved;
    // Reads the file directly, since the window would refuse its name.
    ondulo::LoadSampleSettings(saved, f_->folder.stdPath("notes.txt"));
    QCOMPARE(saved.Harmonics[0].Frequency, 666);
    QCOMPARE(readFile(f_->folder.path("default.set")), defaults);

    // Cancelled: nothing changes. The load command refuses the .txt name.
    f_->window->SaveSETasClick();
    QCOMPARE(f_->window->SettingsFileName(), f_->folder.path("notes.txt"));
    open(f_->folder.path("notes.txt"));
    QCOMPARE(f_->dialogs.messages, QStringList{"Не выбран файл настроек звука (*.set)"});
    QVERIFY(f_->dialogs.errors.isEmpty());
}

void TestSettingsFiles::readOnlyFileLoadsButIsNotOverwritten() {
    const QString path = f_->folder.path("locked.set");
    writeFile(path, differingCopies());
    // The guard comes after the write, which a read-only file would not accept.
    ReadOnly guard(path);
    REQUIRE_READ_ONLY(guard);
    open(path);
    QVERIFY(f_->dialogs.errors.isEmpty());
    QCOMPARE(f_->window->SampleSettings().SampleRate, 22050);
    f_->get<QLineEdit>("Edit1")->setText("777");
    f_->window->SaveSETbuttonClick();
    QCOMPARE(f_->dialogs.errors, QStringList{"File access denied."});
    QCOMPARE(readFile(path), differingCopies());
    // Save as onto it fails too, and keeps the current name.
    f_->dialogs.answers << path;
    // Another current name is set first; with locked.set still current, a failed save that took
    // over the name would look the same as one that kept it.
    f_->window->document().nameSettings(f_->folder.path("default.set"));
    f_->window->SaveSETasClick();
    QCOMPARE(f_->dialogs.errors.size(), 2);
    QCOMPARE(f_->window->SettingsFileName(), f_->folder.path("default.set"));
    QCOMPARE(readFile(path), differingCopies());
    // The failed saves leave no extra file behind either.
    QCOMPARE(f_->folder.entries(), (QStringList{"default.bmp", "default.set", "locked.set"}));
}

// The .moc include below is needed because the class with Q_OBJECT is defined in this .cpp;
// without it the program does not link.
QTEST_MAIN(TestSettingsFiles)
#include "test_settings_files.moc"

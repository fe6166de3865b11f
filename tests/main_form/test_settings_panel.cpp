#include "main_form.h"
#include "recording_dialogs.h"
#include "up_down.h"
#include "work_folder.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

class TestSettingsPanel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rateButtons();
    void channelButtons();
    void typingIsReadOnEveryKey_data();
    void typingIsReadOnEveryKey();
    void deletingTheLastDigitWarns();
    void typingIsLimitedButProgramTextIsNot();
    void harmonicCountEnablesRows_data();
    void harmonicCountEnablesRows();
    void spinnerSteps();
    void durationIsStoredAsTyped();
    void rowSwitch();
    void displayShowsWhatItCan();
    void displayOutOfRangeValues();

private:
    template <typename T> T* get(const char* name) { return window_->findChild<T*>(QString::fromLatin1(name)); }
    QString label16() { return get<QLabel>("Label16")->text(); }
    void type(const char* edit, const QString& text) {
        QLineEdit* e = get<QLineEdit>(edit);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        dialogs_.warnings.clear();
        QTest::keyClicks(e, text);
    }

    std::unique_ptr<WorkFolder> folder_;
    RecordingDialogs dialogs_;
    std::unique_ptr<TF1> window_;
};

void TestSettingsPanel::init() {
    folder_ = std::make_unique<WorkFolder>();
    dialogs_ = {};
    window_ = std::make_unique<TF1>(dialogs_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestSettingsPanel::cleanup() {
    window_.reset();
    folder_.reset();
}

void TestSettingsPanel::rateButtons() {
    auto* r22050 = get<QRadioButton>("RadioButton22050");
    QTest::mouseClick(r22050, Qt::LeftButton);
    QCOMPARE(window_->SampleSettings.SampleRate, 22050);
    QVERIFY(!get<QRadioButton>("RadioButton44100")->isChecked());
    QCOMPARE(get<QLabel>("freque")->text(), QString("частота дискретизации: 22050 Гц"));
    // A second click changes nothing and runs no handler.
    window_->SampleSettings.SampleRate = 1;
    QTest::mouseClick(r22050, Qt::LeftButton);
    QCOMPARE(window_->SampleSettings.SampleRate, 1);
    // The disabled buttons cannot be ticked by the user.
    QTest::mouseClick(get<QRadioButton>("RadioButton8000"), Qt::LeftButton);
    QCOMPARE(window_->SampleSettings.SampleRate, 1);
    QVERIFY(!get<QRadioButton>("RadioButton8bit")->isEnabled());
}

void TestSettingsPanel::channelButtons() {
    QTest::mouseClick(get<QRadioButton>("RadioButtonStereo"), Qt::LeftButton);
    QCOMPARE(window_->SampleSettings.Channels, 2);
    QCOMPARE(get<QLabel>("Label1")->text(), QString("число каналов: 2; разрядность: 16 бит"));
    QTest::mouseClick(get<QRadioButton>("RadioButtonMono"), Qt::LeftButton);
    QCOMPARE(window_->SampleSettings.Channels, 1);
}

void TestSettingsPanel::typingIsReadOnEveryKey_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("44a") << "44a" << 44 << QStringList{"Введите цифру в позиции: 3"};
    QTest::newRow("-5") << "-5" << -5 << QStringList{"Введите цифру в позиции: 2"};
    QTest::newRow("x1F") << "x1F" << 31 << QStringList{"Введите цифру в позиции: 3"};
    QTest::newRow("7 blank") << "7 " << 7 << QStringList{"Введите цифру в позиции: 2"};
    QTest::newRow("blank 7") << " 7" << 7 << QStringList{"Введите цифру в позиции: 2"};
}

void TestSettingsPanel::typingIsReadOnEveryKey() {
    QFETCH(QString, typed);
    type("Edit1", typed);
    QTEST(window_->SampleSettings.Harmonics[0].Frequency, "value");
    QTEST(dialogs_.warnings, "warnings");
    QCOMPARE(get<QLineEdit>("Edit1")->text(), typed);
    // Only the sender is read; nothing else moves.
    QCOMPARE(window_->SampleSettings.Harmonics[0].Amplitude, 20);
    // A pasted text is read whole: a blank and 7 stores 7 with no warning.
    dialogs_.warnings.clear();
    get<QLineEdit>("Edit21")->setText(" 7");
    QCOMPARE(window_->SampleSettings.Harmonics[0].Phase, 7);
    QVERIFY(dialogs_.warnings.isEmpty());
}

void TestSettingsPanel::deletingTheLastDigitWarns() {
    QLineEdit* edit = get<QLineEdit>("Edit11");
    edit->setFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(window_->SampleSettings.Harmonics[0].Amplitude, 2);
    QVERIFY(dialogs_.warnings.isEmpty());
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(window_->SampleSettings.Harmonics[0].Amplitude, 0);
    QCOMPARE(dialogs_.warnings, QStringList{"Введите цифру в позиции: 1"});
    QCOMPARE(edit->text(), QString());
}

void TestSettingsPanel::typingIsLimitedButProgramTextIsNot() {
    type("Edit1", "1234567");
    QCOMPARE(get<QLineEdit>("Edit1")->text(), QString("12345"));
    type("Edit11", "1234");
    QCOMPARE(get<QLineEdit>("Edit11")->text(), QString("123"));
    window_->SampleSettings.Harmonics[0].Frequency = 123456;
    window_->DisplaySampleSettings();
    QCOMPARE(get<QLineEdit>("Edit1")->text(), QString("123456"));
    // Shortening a long text from the program still works.
    QLineEdit* edit = get<QLineEdit>("Edit1");
    edit->setFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(window_->SampleSettings.Harmonics[0].Frequency, 12345);
}

void TestSettingsPanel::harmonicCountEnablesRows_data() {
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("rows");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("3") << "3" << 3;
    QTest::newRow("12") << "12" << 10;
    QTest::newRow("-1") << "-1" << 0;
}

void TestSettingsPanel::harmonicCountEnablesRows() {
    QFETCH(QString, count);
    QFETCH(int, rows);
    QTest::mouseClick(get<QCheckBox>("EditEnabler2"), Qt::LeftButton); // row 2 off
    type("Harm_quant", count);
    QCOMPARE(window_->SampleSettings.HarmonicCount, count.toInt());
    QCOMPARE(label16(), QString("длительность 1 сек, число гармоник %1").arg(count));
    for (int k = 1; k <= 10; ++k) {
        const bool usable = k <= rows && k != 2;
        for (int column : {0, 10, 20}) {
            QLineEdit* edit = get<QLineEdit>(qPrintable(QString("Edit%1").arg(k + column)));
            QCOMPARE(edit->isEnabled(), usable);
            QCOMPARE(edit->palette().color(QPalette::Base) == QApplication::palette().color(QPalette::Base), usable);
        }
    }
}

void TestSettingsPanel::spinnerSteps() {
    auto* spinner = get<UpDown>("UpDownHarm");
    const QPoint up(8, 3);
    const QPoint down(8, 18);
    QTest::mouseClick(spinner, Qt::LeftButton, {}, down); // at 1: stays
    QCOMPARE(window_->SampleSettings.HarmonicCount, 1);
    type("Harm_quant", "3");
    QTest::mouseClick(spinner, Qt::LeftButton, {}, up);
    QCOMPARE(get<QLineEdit>("Harm_quant")->text(), QString("4"));
    QCOMPARE(window_->SampleSettings.HarmonicCount, 4);
    QCOMPARE(label16(), QString("длительность 1 сек, число гармоник 4"));
    QVERIFY(get<QLineEdit>("Edit4")->isEnabled());
    QVERIFY(!get<QLineEdit>("Edit5")->isEnabled());
    // The Up key in the edit steps as well; at 10 nothing moves.
    type("Harm_quant", "9");
    QTest::keyClick(get<QLineEdit>("Harm_quant"), Qt::Key_Up);
    QCOMPARE(window_->SampleSettings.HarmonicCount, 10);
    QTest::keyClick(get<QLineEdit>("Harm_quant"), Qt::Key_Up);
    QTest::mouseClick(spinner, Qt::LeftButton, {}, up);
    QCOMPARE(get<QLineEdit>("Harm_quant")->text(), QString("10"));
    QCOMPARE(window_->SampleSettings.HarmonicCount, 10);
    // The duration spinner: the click handler stores the position after the edit did.
    QSignalSpy clicks(get<UpDown>("UpDownDuration"), &UpDown::clicked);
    QTest::keyClick(get<QLineEdit>("Duration_text"), Qt::Key_Up);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(window_->SampleSettings.Duration, 2);
    QCOMPARE(label16(), QString("длительность 2 сек, число гармоник 10"));
    QVERIFY(dialogs_.warnings.isEmpty());
}

void TestSettingsPanel::durationIsStoredAsTyped() {
    type("Duration_text", "500");
    QCOMPARE(window_->SampleSettings.Duration, 500);
    QCOMPARE(label16(), QString("длительность 500 сек, число гармоник 1"));
    // The spinner steps only within 1..100: from a typed 500, Down gives 99.
    QTest::keyClick(get<QLineEdit>("Duration_text"), Qt::Key_Down);
    QCOMPARE(get<QLineEdit>("Duration_text")->text(), QString("99"));
    QCOMPARE(window_->SampleSettings.Duration, 99);
}

void TestSettingsPanel::rowSwitch() {
    type("Harm_quant", "3");
    auto* box = get<QCheckBox>("EditEnabler2");
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(window_->SampleSettings.Harmonics[1].Enabled, 0);
    QVERIFY(!get<QLineEdit>("Edit2")->isEnabled());
    QVERIFY(!get<QLineEdit>("Edit12")->isEnabled());
    QVERIFY(!get<QLineEdit>("Edit22")->isEnabled());
    QCOMPARE(get<QLineEdit>("Edit2")->text(), QString("1000")); // still shown
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(window_->SampleSettings.Harmonics[1].Enabled, 1);
    QVERIFY(get<QLineEdit>("Edit22")->isEnabled());
}

void TestSettingsPanel::displayShowsWhatItCan() {
    window_->SampleSettings.SampleRate = 8000;
    window_->SampleSettings.BitsPerSample = 8;
    window_->SampleSettings.Channels = 2;
    window_->SampleSettings.Harmonics[0].Frequency = 123456;
    window_->SampleSettings.Harmonics[3].Enabled = 0;
    window_->SampleSettings.HarmonicCount = 5;
    window_->DisplaySampleSettings();
    QVERIFY(get<QRadioButton>("RadioButton8000")->isChecked());
    QVERIFY(get<QRadioButton>("RadioButton8bit")->isChecked());
    QCOMPARE(get<QLabel>("freque")->text(), QString("частота дискретизации: 8000 Гц"));
    QCOMPARE(get<QLabel>("Label1")->text(), QString("число каналов: 2; разрядность: 8 бит"));
    QCOMPARE(get<QLineEdit>("Edit1")->text(), QString("123456"));
    QVERIFY(!get<QLineEdit>("Edit4")->isEnabled());
    QVERIFY(get<QCheckBox>("EditEnabler4")->isChecked()); // the box is not set from the file
    QVERIFY(get<QLineEdit>("Edit5")->isEnabled());

    // A rate without a button leaves the tick and the label, but the value is kept.
    window_->SampleSettings.SampleRate = 10000;
    window_->DisplaySampleSettings();
    QVERIFY(get<QRadioButton>("RadioButton8000")->isChecked());
    QCOMPARE(get<QLabel>("freque")->text(), QString("частота дискретизации: 8000 Гц"));
    QCOMPARE(window_->SampleSettings.SampleRate, 10000);
    QVERIFY(dialogs_.warnings.isEmpty());
}

void TestSettingsPanel::displayOutOfRangeValues() {
    window_->SampleSettings.Duration = 500;
    window_->SampleSettings.HarmonicCount = 1000000;
    window_->SampleSettings.Harmonics[9].Phase = -2147483647 - 1;
    window_->DisplaySampleSettings();
    // The loaded values are shown and kept; the spinners stay at their ends.
    QCOMPARE(get<QLineEdit>("Duration_text")->text(), QString("500"));
    QCOMPARE(window_->SampleSettings.Duration, 500);
    QCOMPARE(get<QLineEdit>("Harm_quant")->text(), QString("1000000"));
    QCOMPARE(window_->SampleSettings.HarmonicCount, 1000000);
    QCOMPARE(get<UpDown>("UpDownHarm")->position(), 10);
    QCOMPARE(get<QLineEdit>("Edit30")->text(), QString("-2147483648"));
    QCOMPARE(window_->SampleSettings.Harmonics[9].Phase, -2147483647 - 1);
    QCOMPARE(label16(), QString("длительность 500 сек, число гармоник 1000000"));
    QVERIFY(get<QLineEdit>("Edit10")->isEnabled());
    QVERIFY(dialogs_.warnings.isEmpty());
}

QTEST_MAIN(TestSettingsPanel)
#include "test_settings_panel.moc"

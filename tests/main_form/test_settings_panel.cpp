/*
 * Checks the settings panel by acting on its controls with mouse, keys, clipboard and drops, then
 * comparing the stored settings, the labels and the enabled state of the rows. Input goes one way,
 * from a control into the settings at each change; the display tests go the other way, setting
 * values in the document and calling DisplaySampleSettings to bring them to the controls. The
 * edits are numbered by column: Edit1 to Edit10 are frequencies, Edit11 to Edit20 amplitudes and
 * Edit21 to Edit30 phases, so row k owns Edit k, k + 10 and k + 20. Rows in the document count
 * from 0, which makes row 4 of the panel index 3.
 */
#include "main_form/up_down.h"
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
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
    void labelsFollowTheWarning();
    void pasteIsLimited_data();
    void pasteIsLimited();
    void harmonicCountEnablesRows_data();
    void harmonicCountEnablesRows();
    void spinnerSteps();
    void holdingAnArrowRepeats();
    void durationIsStoredAsTyped();
    void rowSwitch();
    void displayShowsWhatItCan();
    void displayOutOfRangeValues();

private:
    QString label16() { return f_->get<QLabel>("Label16")->text(); }
    // Empties the edit and types the text key by key, so the panel reads each intermediate text:
    // "123" is read as 1, 12 and 123. Emptying an edit raises a warning of its own, so the list is
    // cleared between the two steps and afterwards holds only what the typing caused.
    void type(const char* edit, const QString& text) {
        QLineEdit* e = f_->get<QLineEdit>(edit);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        f_->dialogs.warnings.clear();
        QTest::keyClicks(e, text);
    }

    // Lives for one test: init makes it and cleanup destroys it, so no setting passes from one
    // test or data row to the next.
    std::unique_ptr<WindowFixture> f_;
};

// The window must be active before a test starts, because setFocus gives an edit the focus only in
// an active window. If the wait fails, Qt Test does not run the test function.
void TestSettingsPanel::init() {
    f_ = std::make_unique<WindowFixture>();
    f_->window->show();
    QVERIFY(QTest::qWaitForWindowActive(f_->window.get()));
}

void TestSettingsPanel::cleanup() {
    f_.reset();
}

void TestSettingsPanel::rateButtons() {
    auto* r22050 = f_->get<QRadioButton>("RadioButton22050");
    QTest::mouseClick(r22050, Qt::LeftButton);
    QCOMPARE(f_->window->SampleSettings().SampleRate, 22050);
    QVERIFY(!f_->get<QRadioButton>("RadioButton44100")->isChecked());
    QCOMPARE(f_->get<QLabel>("freque")->text(), QString("частота дискретизации: 22050 Гц"));
    // A second click changes nothing and runs no handler.
    f_->window->document().setSampleRate(1);
    QTest::mouseClick(r22050, Qt::LeftButton);
    QCOMPARE(f_->window->SampleSettings().SampleRate, 1);
    // The disabled buttons cannot be ticked by the user.
    QTest::mouseClick(f_->get<QRadioButton>("RadioButton8000"), Qt::LeftButton);
    QCOMPARE(f_->window->SampleSettings().SampleRate, 1);
    QVERIFY(!f_->get<QRadioButton>("RadioButton8bit")->isEnabled());
}

// The label carries both the channels and the bits, so a change of one must keep the other, here
// 16.
void TestSettingsPanel::channelButtons() {
    QTest::mouseClick(f_->get<QRadioButton>("RadioButtonStereo"), Qt::LeftButton);
    QCOMPARE(f_->window->SampleSettings().Channels, 2);
    QCOMPARE(f_->get<QLabel>("Label1")->text(), QString("число каналов: 2; разрядность: 16 бит"));
    QTest::mouseClick(f_->get<QRadioButton>("RadioButtonMono"), Qt::LeftButton);
    QCOMPARE(f_->window->SampleSettings().Channels, 1);
}

// The warnings column lists what all the keys together raise, not just the last one. For "-5" the
// lone minus warns at position 2, and the 5 then makes the text valid; for "44a" the two digits
// pass and the letter warns at 3, with 44 left as the value. "x1F" is read as hexadecimal, 16 + 15
// = 31.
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
    QTEST(f_->window->SampleSettings().Harmonics[0].Frequency, "value");
    QTEST(f_->dialogs.warnings, "warnings");
    QCOMPARE(f_->get<QLineEdit>("Edit1")->text(), typed);
    // Only the sender is read; nothing else moves.
    QCOMPARE(f_->window->SampleSettings().Harmonics[0].Amplitude, 20);
    // A pasted text is read whole: a blank and 7 stores 7 with no warning.
    f_->dialogs.warnings.clear();
    // setText changes the text in one go, so the blank is never read alone as it is in the typed
    // "blank 7" row, where it warns.
    f_->get<QLineEdit>("Edit21")->setText(" 7");
    QCOMPARE(f_->window->SampleSettings().Harmonics[0].Phase, 7);
    QVERIFY(f_->dialogs.warnings.isEmpty());
}

void TestSettingsPanel::deletingTheLastDigitWarns() {
    QLineEdit* edit = f_->get<QLineEdit>("Edit11");
    edit->setFocus();
    // Moves the cursor to the end without selecting, so each Backspace takes one digit: "20"
    // becomes "2", then empty. An empty edit stores 0 and does not keep the 2.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(f_->window->SampleSettings().Harmonics[0].Amplitude, 2);
    QVERIFY(f_->dialogs.warnings.isEmpty());
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(f_->window->SampleSettings().Harmonics[0].Amplitude, 0);
    QCOMPARE(f_->dialogs.warnings, QStringList{"Введите цифру в позиции: 1"});
    QCOMPARE(edit->text(), QString());
}

// Typing stops at 5 characters in a frequency and 3 in an amplitude, but the six digits of 123456
// from the document must appear whole. QLineEdit's own maxLength would not do here, as it cuts the
// text given to setText too.
void TestSettingsPanel::typingIsLimitedButProgramTextIsNot() {
    type("Edit1", "1234567");
    QCOMPARE(f_->get<QLineEdit>("Edit1")->text(), QString("12345"));
    type("Edit11", "1234");
    QCOMPARE(f_->get<QLineEdit>("Edit11")->text(), QString("123"));
    f_->window->document().setRow(0, ondulo::SoundDocument::RowField::Frequency, 123456);
    f_->window->DisplaySampleSettings();
    QCOMPARE(f_->get<QLineEdit>("Edit1")->text(), QString("123456"));
    // Shortening a long text from the program still works.
    QLineEdit* edit = f_->get<QLineEdit>("Edit1");
    edit->setFocus();
    edit->end(false);
    // The text is still at the limit after this key, 5 characters from 6, so the limit must let
    // through a key that shortens an overlong text.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(f_->window->SampleSettings().Harmonics[0].Frequency, 12345);
}

void TestSettingsPanel::labelsFollowTheWarning() {
    type("Harm_quant", "3");
    QCOMPARE(label16(), QString("длительность 1 сек, число гармоник 3"));
    // Deleting the digit stores 0 and warns; the label and the rows change only after the box.
    QString labelDuringBox;
    bool row1EnabledDuringBox = false;
    int storedDuringBox = -1;
    // Set only after type, whose own emptying of the edit also warns and would otherwise run the
    // hook. It captures local variables by reference, so no warning may come after this function
    // returns.
    f_->dialogs.whileWarning = [&] {
        labelDuringBox = label16();
        row1EnabledDuringBox = f_->get<QLineEdit>("Edit1")->isEnabled();
        storedDuringBox = f_->window->SampleSettings().HarmonicCount;
    };
    QTest::keyClick(f_->get<QLineEdit>("Harm_quant"), Qt::Key_Backspace);
    QCOMPARE(f_->dialogs.warnings, QStringList{"Введите цифру в позиции: 1"});
    QCOMPARE(storedDuringBox, 0);
    QCOMPARE(labelDuringBox, QString("длительность 1 сек, число гармоник 3"));
    QVERIFY(row1EnabledDuringBox);
    QCOMPARE(label16(), QString("длительность 1 сек, число гармоник 0"));
    QVERIFY(!f_->get<QLineEdit>("Edit1")->isEnabled());
}

// The edits start with 440 in Edit1, 20 in Edit11 and 157 in Edit12. A paste is cut to the room
// that is left: 20 has room for one more digit and becomes 209, 157 has none and stays, and 440
// takes the first two of the dropped digits.
void TestSettingsPanel::pasteIsLimited_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Shift+Insert over all") << "keys"
                                           << "Edit1" << true << "123456789"
                                           << "12345";
    QTest::newRow("Shift+Insert at the end") << "keys"
                                             << "Edit11" << false << "999"
                                             << "209";
    QTest::newRow("context menu over all") << "menu"
                                           << "Edit1" << true << "123456789"
                                           << "12345";
    QTest::newRow("context menu, no room") << "menu"
                                           << "Edit12" << false << "77"
                                           << "157";
    QTest::newRow("drop at the end") << "drop"
                                     << "Edit1" << false << "123456789"
                                     << "44012";
}

void TestSettingsPanel::pasteIsLimited() {
    QFETCH(QString, how);
    QFETCH(QString, edit);
    QFETCH(bool, selectAll);
    QFETCH(QString, pasted);
    QFETCH(QString, expected);
    QLineEdit* e = f_->get<QLineEdit>(edit.toLatin1().constData());
    e->setFocus();
    e->end(false);
    if (selectAll)
        e->selectAll();
    QGuiApplication::clipboard()->setText(pasted);
    if (how == "keys") {
        QTest::keyClick(e, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (how == "menu") {
        bool pastedFromMenu = false;
        // The timer is set before the event is sent because pastedFromMenu is checked straight
        // after sendEvent: the lambda has to run while the menu is open inside that call. If no
        // menu is up it returns early, and the check then fails.
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            for (QAction* action : menu->actions())
                if (action->text().startsWith("&Paste")) {
                    action->trigger();
                    pastedFromMenu = true;
                }
            // The menu is closed by hand, since triggering an action from code does not close it.
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                e->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(e, &event);
        QVERIFY(pastedFromMenu);
    } else {
        QMimeData mime;
        mime.setText(pasted);
        // Entering makes the edit the drag's target, which the drop then reaches.
        const QPoint at(e->width() - 2, e->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e, &drop);
    }
    QCOMPARE(e->text(), expected);
    // The number in the edit's name gives the row: "Edit12" gives 11, and 11 % 10 is index 1, the
    // second row. Values from 10 up are taken as amplitudes, so the data rows may name Edit1 to
    // Edit20 but no phase edit.
    const int row = edit.mid(4).toInt() - 1;
    const ondulo::Harmonic& h =
        f_->window->SampleSettings().Harmonics[static_cast<std::size_t>(row % 10)];
    QCOMPARE(row < 10 ? h.Frequency : h.Amplitude, expected.toInt());
}

// The count is stored as typed, but the rows it enables are held to 0..10: 12 enables all ten, and
// -1 none.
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
    // Switched off before the count is typed, to show that a larger count does not turn the row on
    // again: with 3, rows 1 and 3 are usable and row 2 is not.
    QTest::mouseClick(f_->get<QCheckBox>("EditEnabler2"), Qt::LeftButton); // row 2 off
    type("Harm_quant", count);
    QCOMPARE(f_->window->SampleSettings().HarmonicCount, count.toInt());
    QCOMPARE(label16(), QString("длительность 1 сек, число гармоник %1").arg(count));
    for (int k = 1; k <= 10; ++k) {
        const bool usable = k <= rows && k != 2;
        for (int column : {0, 10, 20}) {
            QLineEdit* edit = f_->get<QLineEdit>(qPrintable(QString("Edit%1").arg(k + column)));
            QCOMPARE(edit->isEnabled(), usable);
            // The background has to agree with the enabled state: an edit has the application's
            // normal base colour exactly when it can be used.
            QCOMPARE(edit->palette().color(QPalette::Base) ==
                         QApplication::palette().color(QPalette::Base),
                     usable);
        }
    }
}

void TestSettingsPanel::spinnerSteps() {
    auto* spinner = f_->get<ondulo::UpDown>("UpDownHarm");
    // The y of 3 falls on the up arrow and 18 on the down arrow.
    const QPoint up(8, 3);
    const QPoint down(8, 18);
    QTest::mouseClick(spinner, Qt::LeftButton, {}, down); // at 1: stays
    QCOMPARE(f_->window->SampleSettings().HarmonicCount, 1);
    type("Harm_quant", "3");
    // The step goes from the typed 3 to 4. Had the spinner kept its earlier position of 1, the
    // result would be 2, so typing must move the spinner as well.
    QTest::mouseClick(spinner, Qt::LeftButton, {}, up);
    QCOMPARE(f_->get<QLineEdit>("Harm_quant")->text(), QString("4"));
    QCOMPARE(f_->window->SampleSettings().HarmonicCount, 4);
    QCOMPARE(label16(), QString("длительность 1 сек, число гармоник 4"));
    QVERIFY(f_->get<QLineEdit>("Edit4")->isEnabled());
    QVERIFY(!f_->get<QLineEdit>("Edit5")->isEnabled());
    // The Up key in the edit steps as well; at 10 nothing moves.
    type("Harm_quant", "9");
    QTest::keyClick(f_->get<QLineEdit>("Harm_quant"), Qt::Key_Up);
    QCOMPARE(f_->window->SampleSettings().HarmonicCount, 10);
    QTest::keyClick(f_->get<QLineEdit>("Harm_quant"), Qt::Key_Up);
    QTest::mouseClick(spinner, Qt::LeftButton, {}, up);
    QCOMPARE(f_->get<QLineEdit>("Harm_quant")->text(), QString("10"));
    QCOMPARE(f_->window->SampleSettings().HarmonicCount, 10);
    // The duration spinner: the click handler stores the position after the edit did.
    QSignalSpy clicks(f_->get<ondulo::UpDown>("UpDownDuration"), &ondulo::UpDown::clicked);
    QTest::keyClick(f_->get<QLineEdit>("Duration_text"), Qt::Key_Up);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(f_->window->SampleSettings().Duration, 2);
    QCOMPARE(label16(), QString("длительность 2 сек, число гармоник 10"));
    QVERIFY(f_->dialogs.warnings.isEmpty());
}

// The press steps once immediately, and further steps come while the event loop runs with the
// button held. How many depends on timing, so the test takes the count after the release and
// expects the starting duration of 1 plus that many: 3 steps give 4.
void TestSettingsPanel::holdingAnArrowRepeats() {
    auto* spinner = f_->get<ondulo::UpDown>("UpDownDuration");
    QSignalSpy clicks(spinner, &ondulo::UpDown::clicked);
    QTest::mousePress(spinner, Qt::LeftButton, {}, QPoint(8, 3));
    QCOMPARE(clicks.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clicks.count() >= 3, 3000);
    QTest::mouseRelease(spinner, Qt::LeftButton, {}, QPoint(8, 3));
    const int steps = int(clicks.count());
    QCOMPARE(f_->window->SampleSettings().Duration, 1 + steps);
    QTest::qWait(200); // released: no more steps
    QCOMPARE(int(clicks.count()), steps);
}

// Typing is not held to the range of the spinner, so 500 is stored and shown in the label. The
// spinner itself waits at its upper end, 100, and one step down from there is 99.
void TestSettingsPanel::durationIsStoredAsTyped() {
    type("Duration_text", "500");
    QCOMPARE(f_->window->SampleSettings().Duration, 500);
    QCOMPARE(label16(), QString("длительность 500 сек, число гармоник 1"));
    // The spinner steps only within 1..100: from a typed 500, Down gives 99.
    QTest::keyClick(f_->get<QLineEdit>("Duration_text"), Qt::Key_Down);
    QCOMPARE(f_->get<QLineEdit>("Duration_text")->text(), QString("99"));
    QCOMPARE(f_->window->SampleSettings().Duration, 99);
}

void TestSettingsPanel::rowSwitch() {
    // With a count of 3 row 2 is within the rows in use, so its edits are enabled or disabled by
    // the switch alone.
    type("Harm_quant", "3");
    auto* box = f_->get<QCheckBox>("EditEnabler2");
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(f_->window->SampleSettings().Harmonics[1].Enabled, 0);
    QVERIFY(!f_->get<QLineEdit>("Edit2")->isEnabled());
    QVERIFY(!f_->get<QLineEdit>("Edit12")->isEnabled());
    QVERIFY(!f_->get<QLineEdit>("Edit22")->isEnabled());
    QCOMPARE(f_->get<QLineEdit>("Edit2")->text(), QString("1000")); // still shown
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(f_->window->SampleSettings().Harmonics[1].Enabled, 1);
    QVERIFY(f_->get<QLineEdit>("Edit22")->isEnabled());
}

void TestSettingsPanel::displayShowsWhatItCan() {
    // These setters change the document only; the controls are compared after
    // DisplaySampleSettings has run.
    f_->window->document().setSampleRate(8000);
    f_->window->document().setBitsPerSample(8);
    f_->window->document().setChannels(2);
    f_->window->document().setRow(0, ondulo::SoundDocument::RowField::Frequency, 123456);
    f_->window->document().setRowEnabled(3, false);
    // A count of 5 takes in rows 4 and 5, so Edit4 can be disabled only by its switch, while Edit5
    // shows that the rows after it are not affected.
    f_->window->document().setHarmonicCount(5);
    f_->window->DisplaySampleSettings();
    // The user cannot tick this button, as it is disabled, but the display can.
    QVERIFY(f_->get<QRadioButton>("RadioButton8000")->isChecked());
    QVERIFY(f_->get<QRadioButton>("RadioButton8bit")->isChecked());
    QCOMPARE(f_->get<QLabel>("freque")->text(), QString("частота дискретизации: 8000 Гц"));
    QCOMPARE(f_->get<QLabel>("Label1")->text(), QString("число каналов: 2; разрядность: 8 бит"));
    QCOMPARE(f_->get<QLineEdit>("Edit1")->text(), QString("123456"));
    QVERIFY(!f_->get<QLineEdit>("Edit4")->isEnabled());
    QVERIFY(f_->get<QCheckBox>("EditEnabler4")->isChecked()); // the box is not set from the file
    QVERIFY(f_->get<QLineEdit>("Edit5")->isEnabled());

    // A rate without a button leaves the tick and the label, but the value is kept.
    f_->window->document().setSampleRate(10000);
    f_->window->DisplaySampleSettings();
    QVERIFY(f_->get<QRadioButton>("RadioButton8000")->isChecked());
    QCOMPARE(f_->get<QLabel>("freque")->text(), QString("частота дискретизации: 8000 Гц"));
    QCOMPARE(f_->window->SampleSettings().SampleRate, 10000);
    QVERIFY(f_->dialogs.warnings.isEmpty());
}

// Guards against values being pulled into range on their way through the controls. A spinner that
// stops at its end must not write that end back: the count spinner stands at 10 while the edit and
// the settings keep 1000000. Rows are enabled up to the tenth and no further.
void TestSettingsPanel::displayOutOfRangeValues() {
    f_->window->document().setDuration(500);
    f_->window->document().setHarmonicCount(1000000);
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest int cannot
    // be written as one negated literal. Index 9 is the last row, whose phase is in Edit30.
    f_->window->document().setRow(9, ondulo::SoundDocument::RowField::Phase, -2147483647 - 1);
    f_->window->DisplaySampleSettings();
    // The loaded values are shown and kept; the spinners stay at their ends.
    QCOMPARE(f_->get<QLineEdit>("Duration_text")->text(), QString("500"));
    QCOMPARE(f_->window->SampleSettings().Duration, 500);
    QCOMPARE(f_->get<QLineEdit>("Harm_quant")->text(), QString("1000000"));
    QCOMPARE(f_->window->SampleSettings().HarmonicCount, 1000000);
    QCOMPARE(f_->get<ondulo::UpDown>("UpDownHarm")->position(), 10);
    QCOMPARE(f_->get<QLineEdit>("Edit30")->text(), QString("-2147483648"));
    QCOMPARE(f_->window->SampleSettings().Harmonics[9].Phase, -2147483647 - 1);
    QCOMPARE(label16(), QString("длительность 500 сек, число гармоник 1000000"));
    QVERIFY(f_->get<QLineEdit>("Edit10")->isEnabled());
    QVERIFY(f_->dialogs.warnings.isEmpty());
}

// In a program built with Qt Widgets this macro creates a QApplication, which the widgets, the
// popup menu and the clipboard used above need.
QTEST_MAIN(TestSettingsPanel)
#include "test_settings_panel.moc"

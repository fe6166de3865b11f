#include "fake_audio_output.h"
#include "fake_preview_output.h"
#include "find_widget.h"
#include "main_form/main_form.h"
#include "preview/preview_form.h"
#include "recording_dialogs.h"
#include "work_folder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// The sample bytes of the sound Start writes now.
QByteArray startsSound(TF1& window, const WorkFolder& folder) {
    window.StartClick();
    return readFile(folder.path("default.wav")).mid(58);
}

QByteArray bytesOf(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

} // namespace

class TestPreviewForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void buttonsOffUntilShown();
    void playsWhatStartWritesAndFollowsEdits();
    void noteKeysTranspose_data();
    void noteKeysTranspose();
    void nodeFollowsThePlayhead();
    void noServerSaysSoInOneLine();
    void refusedSettingsKeepTheLastSound();

private:
    void f5() { QTest::keyClick(window_.get(), Qt::Key_F5); }

    std::unique_ptr<WorkFolder> folder_;
    RecordingDialogs dialogs_;
    FakePreviewOutput* output_ = nullptr;
    std::unique_ptr<TF1> window_;
};

void TestPreviewForm::init() {
    folder_ = std::make_unique<WorkFolder>();
    dialogs_ = RecordingDialogs{};
    output_ = new FakePreviewOutput;
    window_ = std::make_unique<TF1>(dialogs_, std::make_unique<FakeAudioOutput>(), nullptr,
                                    std::unique_ptr<ondulo::PreviewOutput>(output_));
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestPreviewForm::cleanup() {
    window_.reset();
    folder_.reset();
}

void TestPreviewForm::buttonsOffUntilShown() {
    QStringList names{"DirectPlay", "DirectStop"};
    for (int k = 1; k <= 14; ++k)
        names << QString("Button%1").arg(k);
    for (const QString& name : names)
        QVERIFY2(!findWidget<QPushButton>(*window_->PreviewForm, name.toLatin1())->isEnabled(),
                 qPrintable(name));
    QVERIFY(!window_->PreviewForm->isVisible());
    QCOMPARE(window_->PreviewNode, 0);
    f5();
    QVERIFY(window_->PreviewForm->isVisible());
    QVERIFY(window_->PreviewForm->playing());
    for (const QString& name : names)
        QVERIFY2(findWidget<QPushButton>(*window_->PreviewForm, name.toLatin1())->isEnabled(),
                 qPrintable(name));
    f5();
    QVERIFY(!window_->PreviewForm->playing());
}

void TestPreviewForm::playsWhatStartWritesAndFollowsEdits() {
    const QByteArray before = startsSound(*window_, *folder_);
    f5();
    QCOMPARE(output_->formats.size(), std::size_t(1));
    QCOMPARE(output_->formats.back(), (ondulo::PreviewFormat{44100, 1, 16}));
    // With nothing edited, a pass of the loop is Start's sound, sample for sample.
    QCOMPARE(bytesOf(output_->pull(44100)), before);
    QCOMPARE(bytesOf(output_->pull(10000)), before.left(20000));
    // An edit is heard from the next block on, at the playhead's time, after a short fade.
    findWidget<QLineEdit>(*window_, "Edit1")->setText("880");
    QTest::qWait(50);
    const QByteArray after = startsSound(*window_, *folder_);
    QVERIFY(after != before);
    const QByteArray heard = bytesOf(output_->pull(5000));
    const int fade = 44100 * ondulo::PreviewPlayer::kFadeMs / 1000;
    QCOMPARE(heard.mid(2 * fade), after.mid(2 * (10000 + fade), 2 * (5000 - fade)));
    QCOMPARE(output_->formats.size(), std::size_t(1)); // the same stream
    QVERIFY(output_->replacements > 0); // what the server buffers is written again at once
    QVERIFY(dialogs_.messages.isEmpty());
}

void TestPreviewForm::noteKeysTranspose_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("button 8") << "Button8";
    QTest::newRow("key A") << "A";
    QTest::newRow("key Ф (A in a Russian layout)") << "Ф";
}

// The eighth note key is the sound an octave up: every row at twice its frequency.
void TestPreviewForm::noteKeysTranspose() {
    QFETCH(QString, how);
    window_->PreviewForm->show();
    if (how.startsWith("Button"))
        findWidget<QPushButton>(*window_->PreviewForm, how.toLatin1())->click();
    else {
        // As the system sends it: the key's code (a Cyrillic capital's code point) and text.
        QKeyEvent press(QEvent::KeyPress, how == "A" ? Qt::Key_A : 0x424, Qt::NoModifier,
                        how.toLower());
        QApplication::sendEvent(window_->PreviewForm, &press);
    }
    QVERIFY(window_->PreviewForm->playing());
    const QByteArray heard = bytesOf(output_->pull(44100));
    findWidget<QLineEdit>(*window_, "Edit1")->setText("880");
    QCOMPARE(heard, startsSound(*window_, *folder_));
}

void TestPreviewForm::nodeFollowsThePlayhead() {
    f5();
    output_->pull(22050);
    window_->DirectPlayTimerTimer();
    QCOMPARE(window_->PreviewNode, 22050 * 441 / 44100);
    f5();
    window_->DirectPlayTimerTimer();
    QCOMPARE(window_->PreviewNode, 0);
}

void TestPreviewForm::noServerSaysSoInOneLine() {
    output_->available = false;
    f5();
    QVERIFY(!window_->PreviewForm->playing());
    const QString line = findWidget<QLabel>(*window_->PreviewForm, "Label5")->text();
    QVERIFY2(line.startsWith("Нет звукового сервера") && !line.contains('\n'), qPrintable(line));
    QVERIFY(dialogs_.messages.isEmpty() && dialogs_.errors.isEmpty());
    // The rest of the program works on, and F5 tries again.
    QVERIFY(!startsSound(*window_, *folder_).isEmpty());
    output_->available = true;
    f5();
    QVERIFY(window_->PreviewForm->playing());
}

void TestPreviewForm::refusedSettingsKeepTheLastSound() {
    const QByteArray sound = startsSound(*window_, *folder_);
    f5();
    output_->pull(1000);
    window_->SampleSettings.BitsPerSample = 12; // as a settings file may bring
    QTest::qWait(50);
    QVERIFY(window_->PreviewForm->playing());
    QCOMPARE(findWidget<QLabel>(*window_->PreviewForm, "Label5")->text(),
             QString("Разрядность 12 бит не поддерживается: звук может быть 8- или 16-битным."));
    QCOMPARE(bytesOf(output_->pull(1000)), sound.mid(2000, 2000));
    QVERIFY(dialogs_.messages.isEmpty());
}

QTEST_MAIN(TestPreviewForm)
#include "test_preview_form.moc"

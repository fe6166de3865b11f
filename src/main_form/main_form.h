#pragma once

#include "audio/audio_device.h"
#include "document/sound_document.h"
#include "main_form/envelope_editor.h"
#include "main_form/file_commands.h"
#include "main_form/new_sound_commands.h"
#include "main_form/player_panel.h"
#include "main_form/position_marker.h"
#include "main_form/settings_panel.h"
#include "main_form/synthesis_runner.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>

class TAboutBox;
class TPreviewForm;
class THelpForm;

namespace ondulo {
class UserDialogs;
} // namespace ondulo

namespace Ui {
class TF1;
}

/// The main window: the picture, the settings panel, the synthesis column and the player.
///
/// It only wires: the sound is the document's, and each part of the window is a panel of its
/// own that reads the document and calls its commands. The handlers the window keeps under
/// their own names forward to the panel that does the work.
class TF1 : public QMainWindow {
    Q_OBJECT
public:
    /// Builds the window and runs the start-up sequence in the current folder. Every box the
    /// window shows goes through `dialogs`, which must outlive the window; sounds play through
    /// `output` (by default, the computer's sound output).
    explicit TF1(ondulo::UserDialogs& dialogs, std::unique_ptr<ondulo::AudioOutput> output = {},
                 QWidget* parent = nullptr,
                 std::unique_ptr<ondulo::AudioDevice> previewDevice = {});
    ~TF1() override;

    /// The sound the window edits; it changes only through its commands.
    ondulo::SoundDocument& document() { return Document; }

    // What the window works from, read-only.
    const ondulo::SampleSettings& SampleSettings() const { return Document.settings(); }
    const QString& PictureFileName() const { return Document.pictureName(); }
    const QString& SoundFileName() const { return Document.soundName(); }
    const QString& SettingsFileName() const { return Document.settingsName(); }
    const ondulo::EnvelopeNodes& EnvelopeNodes() const { return synthesis_->EnvelopeNodes(); }
    std::int64_t TotalSamples() const { return synthesis_->TotalSamples(); }
    int ProgressCounter() const { return synthesis_->ProgressCounter(); }
    bool DrawingActive() const { return editor_->drawingActive(); }
    ondulo::Player& MediaPlayer1() { return player_->MediaPlayer1(); }
    QTimer& Timer1() { return player_->Timer1(); }
    QTimer& DirectPlayTimer() { return directPlayTimer_; }
    /// The live preview's node under its playhead at the marker timer's last tick; 0 while
    /// it is stopped.
    std::int32_t PreviewNode() const { return previewNode_; }

    // The commands, under the names they are known by.
    void ClearButtonClick() { editor_->ClearButtonClick(); }
    void undoPicture() { editor_->undoPicture(); }
    void redoPicture() { editor_->redoPicture(); }
    void OpenBMPClick() { files_->OpenBMPClick(); }
    void SaveBMPClick() { files_->SaveBMPClick(); }
    void SaveBMPasClick() { files_->SaveBMPasClick(); }
    void OpenSETbuttonClick() { files_->OpenSETbuttonClick(); }
    void SaveSETbuttonClick() { files_->SaveSETbuttonClick(); }
    void SaveSETasClick() { files_->SaveSETasClick(); }
    void SaveSampleSettings(const QString& fileName) { files_->SaveSampleSettings(fileName); }
    void LoadSampleSettings(const QString& fileName) { files_->LoadSampleSettings(fileName); }
    void DisplaySampleSettings() { settings_->DisplaySampleSettings(); }
    void EditEnabler() { settings_->EditEnabler(); }
    void StartClick() { synthesis_->StartClick(); }
    void BMP2Amp() { synthesis_->BMP2Amp(); }
    void amp2wav(const ondulo::SoundPlan& plan) { synthesis_->amp2wav(plan); }
    QString startHint() const { return synthesis_->startHint(); }
    void PlayBitBtnClick() { player_->PlayBitBtnClick(); }
    void PauseBitBtnClick() { player_->PauseBitBtnClick(); }
    void StopBitBtnClick() { player_->StopBitBtnClick(); }
    void Timer1Timer() { player_->Timer1Timer(); }
    void OpenWAVClick() { files_->OpenWAVClick(); }
    void SaveWAVasClick() { files_->SaveWAVasClick(); }
    void FileCopy(const QString& source, const QString& destination) {
        files_->FileCopy(source, destination);
    }
    void openFiles(const QStringList& fileNames, bool analyse = false) {
        files_->openFiles(fileNames, analyse);
    }
    void openLibrarySound(const ondulo::LibrarySound& sound) {
        newSounds_->openLibrarySound(sound);
    }

    // Help and About windows: created hidden after the start-up, shown modeless.
    void HelpClick();
    void aboutClick();
    THelpForm* HelpForm() const { return helpForm_; }
    TAboutBox* AboutBox() const { return aboutBox_; }
    /// The live preview's window, created hidden before the start-up (which disables its
    /// buttons); F5 starts and stops it. Closing the main window stops it and releases its
    /// output (FormDestroy).
    TPreviewForm* PreviewForm() const { return previewForm_; }

    // Shell.
    void DirectPlayTimerTimer();
    void ExitButtonClick();
    void exit_menuClick();

private:
    void FormCreate();
    void buildControls();
    void connectHandlers();

    ondulo::SoundDocument Document;
    std::unique_ptr<Ui::TF1> ui;
    ondulo::UserDialogs& dialogs_;
    std::unique_ptr<ondulo::PositionMarker> marker_;
    // The panels, each wired to the controls it serves.
    std::unique_ptr<ondulo::SettingsPanel> settings_;
    std::unique_ptr<ondulo::EnvelopeEditor> editor_;
    std::unique_ptr<ondulo::PlayerPanel> player_;
    std::unique_ptr<ondulo::SynthesisRunner> synthesis_;
    std::unique_ptr<ondulo::FileCommands> files_;
    std::unique_ptr<ondulo::NewSoundCommands> newSounds_;
    TPreviewForm* previewForm_ = nullptr;
    THelpForm* helpForm_ = nullptr;
    TAboutBox* aboutBox_ = nullptr;
    QTimer directPlayTimer_;
    std::int32_t previewNode_ = 0;
};

#pragma once

#include "audio/audio_device.h"
#include "document/sound_document.h"
#include "main_form/file_dialog.h"
#include "main_form/file_dialog_table.h"
#include "picture/picture_history.h"
#include "player/player.h"
#include "settings/sample_settings.h"
#include "synth/envelope_nodes.h"
#include "synth/sound_plan.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class TAboutBox;
class TPreviewForm;
class THelpForm;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ondulo {
class ExploreMenu;
class LibraryWindow;
struct LibrarySound;
struct ExploredSound;
class ExploreRandom;
class PaintBox;
class UserDialogs;
} // namespace ondulo

namespace Ui {
class TF1;
}

/// The main window: the picture, the settings panel, the synthesis column and the player.
///
/// Its handlers carry the names of the commands they serve and stay thin: they read the
/// controls, call into the core, and write the controls back. The state the handlers share
/// lives here, so that every test can build a fresh window.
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

    // Shared state. What a sound is made of is the document's; the handlers tell it of every
    // change they make.
    ondulo::SoundDocument Document;
    ondulo::SampleSettings& SampleSettings = Document.settings;
    ondulo::EnvelopeNodes EnvelopeNodes;
    std::int64_t TotalSamples = 0;
    QString PictureFileName;
    QString SoundFileName;
    QString SettingsFileName;
    std::int32_t PreviewNode = 0; ///< the live preview's node under its playhead; 0 while stopped
    int ProgressStep = 8;
    int ProgressCounter = 0;

    // Envelope editor.
    bool DrawingActive = false;
    void BMP_sampleMouseDown(Qt::MouseButton button, int X, int Y);
    void BMP_sampleMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int X,
                             int Y);
    void BMP_sampleMouseUp();
    void ClearButtonClick();
    /// Takes the last change of the picture back (Ctrl+Z), or does it again (Ctrl+Y,
    /// Ctrl+Shift+Z). A change is a stroke of either button or a clear.
    void undoPicture();
    void redoPicture();
    /// Start's hint: the highest sum the harmonics can reach over the picture, with a warning
    /// when it goes beyond full scale.
    QString startHint() const;

    // New sounds: randomise (Ctrl+R) and mutate (Ctrl+Shift+R) within the menu's category and
    // locks; each is one step to undo, picture and settings together.
    ondulo::ExploreMenu* Explore = nullptr;
    void RandomSoundClick();
    void MutateClick();
    /// «Библиотека звуков» (Ctrl+L): the library's window; a sound chosen there becomes the
    /// picture and settings, one step to undo, named in the working folder (not yet saved).
    ondulo::LibraryWindow* Library = nullptr;
    void LibraryClick();
    void openLibrarySound(const ondulo::LibrarySound& sound);

    // Picture files.
    ondulo::FileDialog OpenBMPDialog = ondulo::kOpenBMPDialog;
    ondulo::FileDialog SaveDialog1 = ondulo::kSaveDialog1;
    void OpenBMPClick();
    /// The open command's steps after its dialog: names the picture, then loads it.
    void openPicture(const QString& fileName);
    void SaveBMPClick();
    void SaveBMPasClick();

    // Settings panel.
    void RadioButton8000Click(QRadioButton* sender);
    void RadioButtonMonoClick(QRadioButton* sender);
    void RadioButton8bitClick(QRadioButton* sender);
    void Duration_textChange();
    void UpDownDurationClick();
    void Harm_quantChange();
    void UpDownHarmClick();
    void Edit1Change(QLineEdit* sender);
    void EditEnabler1Click(QCheckBox* sender);
    void EditEnabler();
    void DisplaySampleSettings();

    // Settings file.
    ondulo::FileDialog OpenSETDialog = ondulo::kOpenSETDialog;
    ondulo::FileDialog SaveSET = ondulo::kSaveSET;
    void SaveSampleSettings(const QString& fileName);
    void LoadSampleSettings(const QString& fileName);
    void OpenSETbuttonClick();
    /// The settings' open command after its dialog: names the file, loads and shows it.
    void openSettings(const QString& fileName);
    void SaveSETbuttonClick();
    void SaveSETasClick();

    // Synthesis.
    void StartClick();
    void BMP2Amp();
    /// Writes the sound that `plan` describes; StartClick has checked that it can be made.
    void amp2wav(const ondulo::SoundPlan& plan);
    void DrawProgress(int total);

    // Player and sound files.
    ondulo::Player MediaPlayer1;
    ondulo::FileDialog OpenDialog2 = ondulo::kOpenDialog2;
    ondulo::FileDialog SaveWAVasDialog = ondulo::kSaveWAVasDialog;
    void PlayBitBtnClick();
    void PauseBitBtnClick();
    void StopBitBtnClick();
    void Timer1Timer();
    void OpenWAVClick();
    /// The sound's open command after its dialog: the sound the player plays.
    void openSound(const QString& fileName);

    /// Opens files given from outside the window (the command line, a drop), each as the open
    /// command of its extension would: .bmp, .set or .wav, and other sound files (FLAC, Ogg,
    /// MP3, …) for analysis; with `analyse` (a drop with Alt held) a WAV file too. Any other
    /// is refused with a message.
    void openFiles(const QStringList& fileNames, bool analyse = false);

    /// «Открыть звук для анализа…» (Ctrl+Alt+O): a sound of any kind fitted into the picture
    /// and settings that make it, one step to undo; the picture is named beside the sound
    /// (not yet saved), and the line under the picture's buttons says how near it comes.
    ondulo::FileDialog OpenSoundDialog = ondulo::kOpenSoundDialog;
    QLabel* FitLine = nullptr;
    void OpenSoundForAnalysisClick();
    void analyseSound(const QString& fileName);
    void SaveWAVasClick();
    void FileCopy(const QString& source, const QString& destination);

    // The live preview's window, created hidden before the start-up (which disables its
    // buttons); F5 starts and stops it. Closing the main window stops it and releases its
    // output (FormDestroy).
    TPreviewForm* PreviewForm = nullptr;

    // Help and About windows: created hidden after the start-up, shown modeless.
    THelpForm* HelpForm = nullptr;
    TAboutBox* AboutBox = nullptr;
    void HelpClick();
    void aboutClick();

    // Shell.
    void DirectPlayTimerTimer();
    void ExitButtonClick();
    void exit_menuClick();

    QTimer DirectPlayTimer;
    QTimer Timer1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void buildControls();
    void connectHandlers();
    void drawDefaultEnvelope();
    void settingsStartupStep();
    void pictureStartupStep();
    /// Writes the picture in the layout it was loaded with.
    void savePicture(const QString& fileName);
    void showError(const std::exception& error);
    /// Runs a command; a failure ends it and reaches the error box. Tells whether it succeeded.
    template <typename Command> bool guarded(Command&& command);
    void eraseDisc(int X, int Y);
    /// Changes the picture and settings together by `change`, as one step to undo, unless the
    /// envelope is locked (then the picture stays as it is, pixel for pixel).
    void changeWholeSound(
        const std::function<void(ondulo::ExploredSound&, ondulo::ExploreRandom&)>& change);
    /// The settings become `sound`'s and, with `drawEnvelope`, the picture its envelope, with the
    /// names `rename` gives it (a library sound's, a fitted file's): one step to undo, which
    /// takes the names back with the picture and settings.
    void replaceWholeSound(const ondulo::ExploredSound& sound, bool drawEnvelope,
                           const std::function<void(ondulo::WholeSound&)>& rename = {});
    /// The settings and names as the window has them now, and as an undo step brings them.
    ondulo::WholeSound wholeSound() const;
    void showWholeSound(const ondulo::WholeSound& sound);
    /// The settings shown, the rows' switches included (a new or undone sound sets them).
    void showWholeSettings();
    /// Shows an open dialog; the confirmed name if its extension is exactly `extension`
    /// (letter case counts), else shows `refusal`. Nothing on a cancel.
    std::optional<QString> chooseFileToOpen(ondulo::FileDialog& dialog, const char* extension,
                                            const QString& refusal);
    /// Reads `edit` by the number rule into `field`, then warns of a fault.
    void storeTypedNumber(const QLineEdit* edit, std::int32_t& field);

    // The summary labels and file names, each shown in its control.
    /// The first letter of the rate's caption: small after a rate change, capital during a
    /// synthesis.
    enum class RateCaption { Small, Capital };
    void showSampleRate(RateCaption letter); ///< in `freque`
    void showChannelsAndBits();              ///< in `Label1`
    void showDurationAndRows();              ///< in `Label16`
    void showSettingsFile();                 ///< on `SETfilename`
    void showPictureFile();                  ///< on `BMP_name`
    void showSoundFile();                    ///< on `OpenWAV`
    void stopPlayer();
    /// Puts the marker `part` of `whole` along the picture.
    void moveMarker(std::int64_t part, std::int64_t whole);
    /// Draws a black frame around white over the bar's left `width` pixels: the whole width
    /// empties the bar, a part shows progress.
    void whitenBar(ondulo::PaintBox* bar, int width);
    /// An empty bar.
    void clearProgressBox(ondulo::PaintBox* box);

    ondulo::PictureHistory& pictureHistory_ = Document.history;
    std::unique_ptr<Ui::TF1> ui;
    ondulo::UserDialogs& dialogs_;
    std::array<QRadioButton*, 9> rateButtons_{};
    /// One harmonic row of the panel: its switch and its three edits.
    struct HarmonicRow {
        QCheckBox* enabled;
        QLineEdit* frequency;
        QLineEdit* amplitude;
        QLineEdit* phase;
    };
    std::array<HarmonicRow, ondulo::SampleSettings::kRows> rows_{};
};

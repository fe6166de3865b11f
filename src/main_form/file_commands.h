#pragma once

#include "main_form/file_dialog.h"
#include "main_form/file_dialog_table.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace Ui {
class TF1;
}

class QLabel;
class QWidget;

namespace ondulo {

class PlayerPanel;
class SettingsPanel;
class SoundDocument;
class UserDialogs;

/// The file commands: open, save and save as for pictures and settings; the sound the player
/// plays, and a copy of it; files given from outside (the command line, drops); a sound of any
/// kind analysed into a picture and settings. Each names its file in the document and shows the
/// names on their controls.
class FileCommands : public QObject {
    Q_OBJECT
public:
    FileCommands(Ui::TF1& ui, SoundDocument& document, UserDialogs& dialogs,
                 SettingsPanel& settings, PlayerPanel& player, QWidget* window);

    /// The start-up's settings step: `default.set`, written first when it is not there.
    void settingsStartupStep();
    /// The start-up's picture step: `default.bmp`, written first when it is not there.
    void pictureStartupStep();

    // Picture files.
    void OpenBMPClick();
    /// The open command's steps after its dialog: loads the picture, then names it.
    void openPicture(const QString& fileName);
    void SaveBMPClick();
    void SaveBMPasClick();

    // Settings files.
    void SaveSampleSettings(const QString& fileName);
    void LoadSampleSettings(const QString& fileName);
    void OpenSETbuttonClick();
    /// The settings' open command after its dialog: names the file, loads and shows it.
    void openSettings(const QString& fileName);
    void SaveSETbuttonClick();
    void SaveSETasClick();

    // Sound files.
    void OpenWAVClick();
    /// The sound's open command after its dialog: the sound the player plays.
    void openSound(const QString& fileName);
    void SaveWAVasClick();
    void FileCopy(const QString& source, const QString& destination);

    /// Opens files given from outside the window (the command line, a drop), each as the open
    /// command of its extension would: .bmp, .set or .wav, and other sound files (FLAC, Ogg,
    /// MP3, …) for analysis; with `analyse` (a drop with Alt held) a WAV file too. Any other
    /// is refused with a message.
    void openFiles(const QStringList& fileNames, bool analyse = false);

    /// «Открыть звук для анализа…» (Ctrl+Alt+O): a sound of any kind fitted into the picture
    /// and settings that make it, one step to undo; the picture is named beside the sound
    /// (not yet saved), and the line under the picture's buttons says how near it comes.
    void OpenSoundForAnalysisClick();
    void analyseSound(const QString& fileName);

    /// The names and the fit line shown, and with them the settings (after a whole sound
    /// changed: a new sound, an undo).
    void showWholeSound();
    void showSettingsFile(); ///< on `SETfilename`
    void showPictureFile();  ///< on `BMP_name`
    void showSoundFile();    ///< on `OpenWAV`

private:
    void connectHandlers();
    /// Shows an open dialog; the confirmed name if its extension is exactly `extension`
    /// (letter case counts), else shows `refusal`. Nothing on a cancel.
    std::optional<QString> chooseFileToOpen(FileDialog& dialog, const char* extension,
                                            const QString& refusal);
    template <typename Command> bool guarded(Command&& command);

    Ui::TF1& ui_;
    SoundDocument& document_;
    UserDialogs& dialogs_;
    SettingsPanel& settings_;
    PlayerPanel& player_;
    QWidget* window_;
    QLabel* fitLine_;

    // Each dialog remembers the name last confirmed in it.
    FileDialog OpenBMPDialog = kOpenBMPDialog;
    FileDialog SaveDialog1 = kSaveDialog1;
    FileDialog OpenSETDialog = kOpenSETDialog;
    FileDialog SaveSET = kSaveSET;
    FileDialog OpenDialog2 = kOpenDialog2;
    FileDialog SaveWAVasDialog = kSaveWAVasDialog;
    FileDialog OpenSoundDialog = kOpenSoundDialog;
};

} // namespace ondulo

#include "main_form/file_commands.h"

#include "ui_main_form.h"

#include "document/sound_document.h"
#include "fileio/copy_file.h"
#include "fileio/path_parts.h"
#include "main_form/file_drops.h"
#include "main_form/file_names.h"
#include "main_form/guarded.h"
#include "main_form/player_panel.h"
#include "main_form/settings_panel.h"
#include "main_form/sound_analysis.h"
#include "main_form/user_dialogs.h"
#include "qt_path/local_path.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <filesystem>

namespace ondulo {

FileCommands::FileCommands(Ui::TF1& ui, SoundDocument& document, UserDialogs& dialogs,
                           SettingsPanel& settings, PlayerPanel& player, QWidget* window)
    : ui_(ui), document_(document), dialogs_(dialogs), settings_(settings), player_(player),
      window_(window) {
    QAction* analyse = ui_.open_menu->addAction(tr("Открыть звук для анализа..."));
    analyse->setObjectName(QStringLiteral("open_sound_for_analysis"));
    analyse->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
    connect(analyse, &QAction::triggered, this, &FileCommands::OpenSoundForAnalysisClick);
    // Under the picture's buttons, where the column is free.
    fitLine_ = new QLabel(ui_.centralwidget);
    fitLine_->setObjectName(QStringLiteral("FitLine"));
    fitLine_->setGeometry(2, 78, 104, 62);
    fitLine_->setWordWrap(true);
    fitLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Files dropped anywhere on the window open as from the command line.
    new FileDrops(window, [this](const QStringList& files, Qt::KeyboardModifiers keys) {
        openFiles(files, keys.testFlag(Qt::AltModifier));
    });
    connectHandlers();
}

void FileCommands::connectHandlers() {
    connect(ui_.OpenBMP, &QPushButton::clicked, this, &FileCommands::OpenBMPClick);
    connect(ui_.open_BMP, &QAction::triggered, this, &FileCommands::OpenBMPClick);
    connect(ui_.SaveBMP, &QPushButton::clicked, this, &FileCommands::SaveBMPClick);
    connect(ui_.save_BMP, &QAction::triggered, this, &FileCommands::SaveBMPClick);
    connect(ui_.SaveBMPas, &QPushButton::clicked, this, &FileCommands::SaveBMPasClick);
    connect(ui_.BMP1, &QAction::triggered, this, &FileCommands::SaveBMPasClick);

    connect(ui_.OpenSETbutton, &QPushButton::clicked, this, &FileCommands::OpenSETbuttonClick);
    connect(ui_.open_SET, &QAction::triggered, this, &FileCommands::OpenSETbuttonClick);
    connect(ui_.SaveSETbutton, &QPushButton::clicked, this, &FileCommands::SaveSETbuttonClick);
    connect(ui_.save_SET, &QAction::triggered, this, &FileCommands::SaveSETbuttonClick);
    connect(ui_.SaveSETas, &QPushButton::clicked, this, &FileCommands::SaveSETasClick);
    connect(ui_.N2, &QAction::triggered, this, &FileCommands::SaveSETasClick);

    connect(ui_.OpenWAV, &QPushButton::clicked, this, &FileCommands::OpenWAVClick);
    connect(ui_.open_WAV, &QAction::triggered, this, &FileCommands::OpenWAVClick);
    connect(ui_.SaveWAVas, &QPushButton::clicked, this, &FileCommands::SaveWAVasClick);
    connect(ui_.WAV1, &QAction::triggered, this, &FileCommands::SaveWAVasClick);
}

template <typename Command> bool FileCommands::guarded(Command&& command) {
    return ondulo::guarded(dialogs_, window_, std::forward<Command>(command));
}

std::optional<QString> FileCommands::chooseFileToOpen(FileDialog& dialog, const char* extension,
                                                      const QString& refusal) {
    // A cancelled dialog changes nothing: no refusal, and no reload of the last file over what
    // the user changed since.
    if (!dialogs_.execute(window_, dialog))
        return std::nullopt;
    if (extension_of_name(dialog.fileName) != extension) {
        dialogs_.messageBox(refusal);
        return std::nullopt;
    }
    return dialog.fileName;
}

// ---------------------------------------------------------------------------------------------
// Start-up

void FileCommands::settingsStartupStep() {
    document_.nameSettings(QStringLiteral("default.set"));
    if (!QFileInfo(document_.settingsName()).isFile())
        SaveSampleSettings(document_.settingsName());
    showSettingsFile();
    LoadSampleSettings(document_.settingsName());
    settings_.DisplaySampleSettings();
}

void FileCommands::pictureStartupStep() {
    // The name comes first: when the load fails, it already names the file that failed.
    document_.namePicture(QStringLiteral("default.bmp"));
    if (!QFileInfo(document_.pictureName()).isFile())
        document_.savePicture(document_.pictureName());
    showPictureFile();
    document_.openPicture(document_.pictureName());
    document_.nameSound(sound_file_of(document_.pictureName()));
}

// ---------------------------------------------------------------------------------------------
// Names on their controls

void FileCommands::showSettingsFile() {
    set_caption(ui_.SETfilename,
                tr("Файл настроек: ") + file_name_part_of(document_.settingsName()));
    ui_.SETfilename->setToolTip(document_.settingsName());
}

void FileCommands::showPictureFile() {
    set_caption(ui_.BMP_name, file_name_part_of(document_.pictureName()));
    ui_.BMP_name->setToolTip(document_.pictureName());
}

void FileCommands::showSoundFile() {
    ui_.OpenWAV->setText(tr("WAV-файл: ") + file_name_part_of(document_.soundName()));
    ui_.OpenWAV->setToolTip(document_.soundName());
}

void FileCommands::showWholeSound() {
    fitLine_->setText(document_.fitLine());
    fitLine_->setToolTip(document_.fitSource());
    showPictureFile();
    showSettingsFile();
    settings_.showWholeSettings();
}

// ---------------------------------------------------------------------------------------------
// Picture files

void FileCommands::OpenBMPClick() {
    const auto name = chooseFileToOpen(OpenBMPDialog, ".bmp",
                                       tr("Не выбран файл в формате Windows Bitmap (*.bmp)"));
    if (name)
        openPicture(*name);
}

void FileCommands::openPicture(const QString& fileName) {
    // The name is taken only once the picture has loaded: were a file that failed to load
    // named, the next Save would write the picture on screen over it.
    guarded([&] {
        document_.openPicture(fileName);
        showPictureFile();
    });
}

void FileCommands::SaveBMPClick() {
    guarded([&] { document_.savePicture(document_.pictureName()); });
}

// Saving a copy keeps the picture's name: later saves and the sound's name follow the picture
// the user opened, unlike the settings' save-as, which adopts the new name.
void FileCommands::SaveBMPasClick() {
    SaveDialog1.fileName = document_.pictureName();
    if (!dialogs_.execute(window_, SaveDialog1))
        return;
    guarded([&] { document_.savePicture(SaveDialog1.fileName); });
}

// ---------------------------------------------------------------------------------------------
// Settings files

void FileCommands::SaveSampleSettings(const QString& fileName) {
    document_.saveSettings(fileName);
}

void FileCommands::LoadSampleSettings(const QString& fileName) {
    document_.loadSettings(fileName);
}

void FileCommands::OpenSETbuttonClick() {
    const auto name =
        chooseFileToOpen(OpenSETDialog, ".set", tr("Не выбран файл настроек звука (*.set)"));
    if (name)
        openSettings(*name);
}

void FileCommands::openSettings(const QString& fileName) {
    document_.nameSettings(fileName);
    showSettingsFile();
    guarded([&] {
        LoadSampleSettings(fileName);
        settings_.DisplaySampleSettings();
    });
}

void FileCommands::SaveSETbuttonClick() {
    guarded([&] { SaveSampleSettings(document_.settingsName()); });
}

void FileCommands::SaveSETasClick() {
    SaveSET.fileName = document_.settingsName();
    if (!dialogs_.execute(window_, SaveSET))
        return;
    guarded([&] {
        SaveSampleSettings(SaveSET.fileName);
        // Unlike the picture's save-as, the settings go on under their new name.
        document_.nameSettings(SaveSET.fileName);
        showSettingsFile();
    });
}

// ---------------------------------------------------------------------------------------------
// Sound files

void FileCommands::OpenWAVClick() {
    // A cancelled dialog changes nothing: the sound to play stays the same.
    if (dialogs_.execute(window_, OpenDialog2))
        openSound(OpenDialog2.fileName);
}

void FileCommands::openSound(const QString& fileName) {
    document_.nameSound(fileName);
    showSoundFile();
}

void FileCommands::SaveWAVasClick() {
    SaveWAVasDialog.fileName = document_.soundName();
    if (!dialogs_.execute(window_, SaveWAVasDialog))
        return;
    player_.stopPlayer();
    guarded([&] { FileCopy(document_.soundName(), SaveWAVasDialog.fileName); });
}

void FileCommands::FileCopy(const QString& source, const QString& destination) {
    copy_file_safely(to_local_path(source), to_local_path(destination));
}

// ---------------------------------------------------------------------------------------------
// Files from outside, and analysis

void FileCommands::openFiles(const QStringList& fileNames, bool analyse) {
    for (const QString& given : fileNames) {
        // A full path, as the open dialogs give: the sound of a picture then lies beside it.
        const QString fileName = from_local_path(
            std::filesystem::absolute(to_local_path(given)).lexically_normal().string());
        const std::string extension = extension_of_name(fileName);
        if (extension == ".bmp")
            openPicture(fileName);
        else if (extension == ".set")
            openSettings(fileName);
        else if (extension == ".wav" && !analyse)
            openSound(fileName);
        else if (extension == ".wav" || is_sound_for_analysis(fileName))
            analyseSound(fileName);
        else
            dialogs_.messageBox(tr("Файл %1 не открыт: открываются только BMP-файлы (*.bmp), "
                                   "файлы настроек звука (*.set), WAV-файлы (*.wav) и, для "
                                   "анализа, звуковые файлы (FLAC, Ogg, Opus, MP3, AIFF…)")
                                    .arg(QDir::toNativeSeparators(given)));
    }
}

void FileCommands::OpenSoundForAnalysisClick() {
    if (dialogs_.execute(window_, OpenSoundDialog))
        analyseSound(OpenSoundDialog.fileName);
}

void FileCommands::analyseSound(const QString& fileName) {
    const SoundAnalysis analysis = analyse_sound_file(window_, fileName);
    // A file refused is an error, as the window's other refusals of a file are.
    if (!analysis.refusal.isEmpty())
        dialogs_.errorBox(window_, analysis.refusal);
    if (!analysis.fit)
        return; // refused, or stopped: nothing changes
    // Named beside the sound, not yet saved; a picture already there keeps its name to itself.
    // The name's own bytes, whatever they are: a name that is no UTF-8 is still its own.
    const std::string sound = to_local_path(fileName);
    const std::string stem = sound.substr(0, sound.size() - extension_of(sound).size());
    std::string picture = stem + ".bmp";
    std::error_code error;
    for (int k = 2; std::filesystem::exists(picture, error); ++k)
        picture = stem + "-" + std::to_string(k) + ".bmp";
    document_.replaceWhole(analysis.fit->sound, true, [&](WholeSound& named) {
        named.pictureName = from_local_path(picture);
        named.fitLine = fit_quality_text(*analysis.fit);
        named.fitSource = QDir::toNativeSeparators(fileName);
    });
    showWholeSound();
}

} // namespace ondulo

#include "main_form/main_form.h"

#include "ui_main_form.h"

#include "about_form/about_form.h"
#include "fileio/copy_file.h"
#include "fileio/file_error.h"
#include "fileio/path_parts.h"
#include "help_form/help_form.h"
#include "library/library_window.h"
#include "look/look.h"
#include "main_form/explore_menu.h"
#include "main_form/file_drops.h"
#include "main_form/paint_box.h"
#include "main_form/paste_guard.h"
#include "main_form/picture_box.h"
#include "main_form/preview_keys.h"
#include "main_form/radio_group_focus.h"
#include "main_form/sound_analysis.h"
#include "main_form/typing_limit.h"
#include "main_form/up_down.h"
#include "main_form/user_dialogs.h"
#include "main_form/window_input.h"
#include "picture/bitmap_file.h"
#include "picture/envelope_drawing.h"
#include "player/player_time_text.h"
#include "player/sound_file_output.h"
#include "preview/preview_form.h"
#include "preview/preview_hint.h"
#include "qt_path/local_path.h"
#include "settings/settings_file.h"
#include "settings/text2int.h"
#include "synth/explore/explore_random.h"
#include "synth/explore/sound_explorer.h"
#include "synth/sample_stats.h"
#include "synth/sound_plan.h"
#include "synth/wav_file.h"
#include "texts/refusal_text.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>

namespace {

constexpr std::array<std::int32_t, 9> kRates = {8000,  11025, 12000, 16000, 22050,
                                                24000, 32000, 44100, 48000};

// The path rules of the core, for the window's file names.
std::string extensionOf(const QString& name) {
    return ondulo::extension_of(ondulo::to_local_path(name));
}
QString fileNamePart(const QString& name) {
    return ondulo::from_local_path(ondulo::file_name_part(ondulo::to_local_path(name)));
}
// The sound of a picture lies beside it, with its name.
QString soundFileOf(const QString& picture) {
    return ondulo::from_local_path(ondulo::change_extension(ondulo::to_local_path(picture), "wav"));
}

void setCaption(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

// Left edge of a marker standing `part` of `whole` along `width` pixels from `left`.
int markerLeft(int left, int width, std::int64_t part, std::int64_t whole) {
    return left + static_cast<int>(std::trunc(static_cast<double>(std::int64_t{width} * part) /
                                              static_cast<double>(whole)));
}

std::unique_ptr<ondulo::AudioOutput> orSoundOutput(std::unique_ptr<ondulo::AudioOutput> output) {
    return output ? std::move(output) : std::make_unique<ondulo::SoundFileOutput>();
}

} // namespace

TF1::TF1(ondulo::UserDialogs& dialogs, std::unique_ptr<ondulo::AudioOutput> output, QWidget* parent,
         std::unique_ptr<ondulo::AudioDevice> previewDevice)
    : QMainWindow(parent), MediaPlayer1(orSoundOutput(std::move(output))),
      ui(std::make_unique<Ui::TF1>()), dialogs_(dialogs) {
    ui->setupUi(this);
    buildControls();
    connectHandlers();
    Document.setPicture(&ui->BMP_sample->canvas());
    PreviewForm = new TPreviewForm(Document, this, std::move(previewDevice));
    // F5, Esc and the note keys, in this window and the preview's alike; Esc is this window's
    // cancel key (its exit button) while the preview is silent.
    new ondulo::PreviewKeys(this, PreviewForm, [this] { ui->ExitButton->click(); });
    FormCreate();
    // The secondary windows belong to the main window: closing it ends the program even
    // while they are shown.
    AboutBox = new TAboutBox(this);
    HelpForm = new THelpForm(this);
    ui->Start->setFocus();
}

TF1::~TF1() {
    // FormDestroy: the preview stops and releases its output before what it reads goes.
    delete PreviewForm;
}

void TF1::buildControls() {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ondulo::look::apply(this);
    ui->Start->setFont(ondulo::look::startFont());

    ui->centralwidget->setFixedSize(632, 434);
    setFixedSize(632, 434 + ui->MainMenu1->sizeHint().height());

    rateButtons_ = {ui->RadioButton8000,  ui->RadioButton11025, ui->RadioButton12000,
                    ui->RadioButton16000, ui->RadioButton22050, ui->RadioButton24000,
                    ui->RadioButton32000, ui->RadioButton44100, ui->RadioButton48000};
    rows_ = {{
        {ui->EditEnabler1, ui->Edit1, ui->Edit11, ui->Edit21},
        {ui->EditEnabler2, ui->Edit2, ui->Edit12, ui->Edit22},
        {ui->EditEnabler3, ui->Edit3, ui->Edit13, ui->Edit23},
        {ui->EditEnabler4, ui->Edit4, ui->Edit14, ui->Edit24},
        {ui->EditEnabler5, ui->Edit5, ui->Edit15, ui->Edit25},
        {ui->EditEnabler6, ui->Edit6, ui->Edit16, ui->Edit26},
        {ui->EditEnabler7, ui->Edit7, ui->Edit17, ui->Edit27},
        {ui->EditEnabler8, ui->Edit8, ui->Edit18, ui->Edit28},
        {ui->EditEnabler9, ui->Edit9, ui->Edit19, ui->Edit29},
        {ui->EditEnabler10, ui->Edit10, ui->Edit20, ui->Edit30},
    }};

    // Each radio group is one Tab stop, entered at its ticked button.
    new ondulo::RadioGroupFocus({rateButtons_.begin(), rateButtons_.end()}, this);
    new ondulo::RadioGroupFocus({ui->RadioButtonMono, ui->RadioButtonStereo}, this);
    new ondulo::RadioGroupFocus({ui->RadioButton8bit, ui->RadioButton16bit}, this);

    // At most 5 typed characters for a frequency, 3 for an amplitude or a phase.
    for (const HarmonicRow& row : rows_) {
        new ondulo::TypingLimit(row.frequency, 5);
        new ondulo::TypingLimit(row.amplitude, 3);
        new ondulo::TypingLimit(row.phase, 3);
    }

    ui->UpDownDuration->setBuddy(ui->Duration_text);
    ui->UpDownDuration->setRange(1, 100);
    ui->UpDownDuration->setPosition(1);
    ui->UpDownHarm->setBuddy(ui->Harm_quant);
    ui->UpDownHarm->setRange(1, 10);
    ui->UpDownHarm->setPosition(1);

    ui->Panel3->raise();
    ui->Panel3->setAutoFillBackground(true);
    // The hint's grey is the colour of inactive window borders that the layout gives it.
    QPalette memo = ui->Memo1->palette();
    memo.setColor(QPalette::Base, QColor(212, 208, 200));
    ui->Memo1->setPalette(memo);
    ui->Memo1->document()->setDocumentMargin(1);
    // Six lines must fit in the box's 89 pixels: at the font's own line spacing, without the
    // extra pixel of leading that a text layout adds to every line, they do.
    QTextCursor memoText(ui->Memo1->document());
    memoText.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(ui->Memo1->fontMetrics().lineSpacing(), QTextBlockFormat::FixedHeight);
    memoText.mergeBlockFormat(spacing);
    // The program's own spacing is no step of the user's to take back.
    ui->Memo1->document()->clearUndoRedoStacks();
    // The row numbers sit one pixel from their boxes, so that "10." fits its 30 pixels.
    for (const HarmonicRow& row : rows_)
        row.enabled->setStyleSheet(QStringLiteral("QCheckBox { spacing: 1px; }"));
    // Labels that size themselves to their text.
    for (QLabel* label : {ui->BMP_name, ui->SETfilename, ui->freque, ui->Label1, ui->Label16,
                          ui->Label17, ui->Label9, ui->Label4})
        label->adjustSize();
    setCaption(ui->TactsLabel, QString(6, QLatin1Char(' ')));

    // Files dropped anywhere on the window open as from the command line.
    new ondulo::FileDrops(this, [this](const QStringList& files, Qt::KeyboardModifiers keys) {
        openFiles(files, keys.testFlag(Qt::AltModifier));
    });
    new ondulo::PasteGuard(this);

    DirectPlayTimer.setInterval(1000);
    DirectPlayTimer.start();

    Explore = new ondulo::ExploreMenu(ui->MainMenu1, ui->help_menu->menuAction());
    QAction* analyse = ui->open_menu->addAction(QStringLiteral("Открыть звук для анализа..."));
    analyse->setObjectName(QStringLiteral("open_sound_for_analysis"));
    analyse->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
    connect(analyse, &QAction::triggered, this, &TF1::OpenSoundForAnalysisClick);
    // Under the picture's buttons, where the column is free.
    FitLine = new QLabel(ui->centralwidget);
    FitLine->setObjectName(QStringLiteral("FitLine"));
    FitLine->setGeometry(2, 78, 104, 62);
    FitLine->setWordWrap(true);
    FitLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Menu shortcuts first, the picture's keys anywhere, its strokes across other controls.
    new ondulo::WindowInput(
        this, ui->BMP_sample,
        {.undo = [this] { undoPicture(); },
         .redo = [this] { redoPicture(); },
         .move = [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                        QPoint at) { BMP_sampleMouseMove(buttons, modifiers, at.x(), at.y()); },
         .release = [this] { BMP_sampleMouseUp(); }});
    ui->Start->installEventFilter(this);
}

void TF1::connectHandlers() {
    for (QRadioButton* button : rateButtons_)
        connect(button, &QRadioButton::toggled, this, [this, button](bool on) {
            if (on)
                RadioButton8000Click(button);
        });
    for (QRadioButton* button : {ui->RadioButtonMono, ui->RadioButtonStereo})
        connect(button, &QRadioButton::toggled, this, [this, button](bool on) {
            if (on)
                RadioButtonMonoClick(button);
        });
    for (QRadioButton* button : {ui->RadioButton8bit, ui->RadioButton16bit})
        connect(button, &QRadioButton::toggled, this, [this, button](bool on) {
            if (on)
                RadioButton8bitClick(button);
        });
    connect(ui->Duration_text, &QLineEdit::textChanged, this, &TF1::Duration_textChange);
    connect(ui->UpDownDuration, &ondulo::UpDown::clicked, this, &TF1::UpDownDurationClick);
    connect(ui->Harm_quant, &QLineEdit::textChanged, this, &TF1::Harm_quantChange);
    connect(ui->UpDownHarm, &ondulo::UpDown::clicked, this, &TF1::UpDownHarmClick);
    for (const HarmonicRow& row : rows_) {
        for (QLineEdit* edit : {row.frequency, row.amplitude, row.phase})
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { Edit1Change(edit); });
        connect(row.enabled, &QCheckBox::clicked, this,
                [this, box = row.enabled] { EditEnabler1Click(box); });
    }

    connect(
        ui->BMP_sample, &ondulo::PictureBox::mousePressed, this,
        [this](Qt::MouseButton button, QPoint at) { BMP_sampleMouseDown(button, at.x(), at.y()); });
    connect(ui->BMP_sample, &ondulo::PictureBox::mouseMoved, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint at) {
                BMP_sampleMouseMove(buttons, modifiers, at.x(), at.y());
            });
    connect(ui->BMP_sample, &ondulo::PictureBox::mouseReleased, this, &TF1::BMP_sampleMouseUp);
    connect(ui->BMP_sample, &ondulo::PictureBox::enterPressed, ui->Start, &QPushButton::click);
    connect(ui->ClearButton, &QPushButton::clicked, this, &TF1::ClearButtonClick);

    connect(ui->OpenBMP, &QPushButton::clicked, this, &TF1::OpenBMPClick);
    connect(ui->open_BMP, &QAction::triggered, this, &TF1::OpenBMPClick);
    connect(Explore, &ondulo::ExploreMenu::randomiseRequested, this, &TF1::RandomSoundClick);
    connect(Explore, &ondulo::ExploreMenu::mutateRequested, this, &TF1::MutateClick);
    connect(Explore, &ondulo::ExploreMenu::libraryRequested, this, &TF1::LibraryClick);
    connect(ui->SaveBMP, &QPushButton::clicked, this, &TF1::SaveBMPClick);
    connect(ui->save_BMP, &QAction::triggered, this, &TF1::SaveBMPClick);
    connect(ui->SaveBMPas, &QPushButton::clicked, this, &TF1::SaveBMPasClick);
    connect(ui->BMP1, &QAction::triggered, this, &TF1::SaveBMPasClick);

    connect(ui->OpenSETbutton, &QPushButton::clicked, this, &TF1::OpenSETbuttonClick);
    connect(ui->open_SET, &QAction::triggered, this, &TF1::OpenSETbuttonClick);
    connect(ui->SaveSETbutton, &QPushButton::clicked, this, &TF1::SaveSETbuttonClick);
    connect(ui->save_SET, &QAction::triggered, this, &TF1::SaveSETbuttonClick);
    connect(ui->SaveSETas, &QPushButton::clicked, this, &TF1::SaveSETasClick);
    connect(ui->N2, &QAction::triggered, this, &TF1::SaveSETasClick);

    connect(ui->Start, &QPushButton::clicked, this, &TF1::StartClick);

    connect(ui->PlayBitBtn, &QPushButton::clicked, this, &TF1::PlayBitBtnClick);
    connect(ui->PauseBitBtn, &QPushButton::clicked, this, &TF1::PauseBitBtnClick);
    connect(ui->StopBitBtn, &QPushButton::clicked, this, &TF1::StopBitBtnClick);
    connect(&Timer1, &QTimer::timeout, this, &TF1::Timer1Timer);
    connect(ui->OpenWAV, &QPushButton::clicked, this, &TF1::OpenWAVClick);
    connect(ui->open_WAV, &QAction::triggered, this, &TF1::OpenWAVClick);
    connect(ui->SaveWAVas, &QPushButton::clicked, this, &TF1::SaveWAVasClick);
    connect(ui->WAV1, &QAction::triggered, this, &TF1::SaveWAVasClick);
    connect(ui->ExitButton, &QPushButton::clicked, this, &TF1::ExitButtonClick);
    connect(ui->exit_menu, &QAction::triggered, this, &TF1::exit_menuClick);
    connect(ui->Help, &QAction::triggered, this, &TF1::HelpClick);
    connect(ui->about, &QAction::triggered, this, &TF1::aboutClick);
    connect(&DirectPlayTimer, &QTimer::timeout, this, &TF1::DirectPlayTimerTimer);
}

// ---------------------------------------------------------------------------------------------
// Shared by the commands

template <typename Command> bool TF1::guarded(Command&& command) {
    try {
        command();
        return true;
    } catch (const std::exception& error) {
        showError(error);
        return false;
    }
}

std::optional<QString> TF1::chooseFileToOpen(ondulo::FileDialog& dialog, const char* extension,
                                             const QString& refusal) {
    // A cancelled dialog changes nothing: no refusal, and no reload of the last file over what
    // the user changed since.
    if (!dialogs_.execute(this, dialog))
        return std::nullopt;
    if (extensionOf(dialog.fileName) != extension) {
        dialogs_.messageBox(refusal);
        return std::nullopt;
    }
    return dialog.fileName;
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TF1::FormCreate() {
    Document.edited();
    ui->RadioButton44100->setChecked(true);
    ui->RadioButtonMono->setChecked(true);
    ui->RadioButton16bit->setChecked(true);

    SampleSettings.Duration = ui->UpDownDuration->position();
    ui->Duration_text->setText(QString::number(SampleSettings.Duration));
    ui->UpDownHarm->setPosition(1);
    SampleSettings.HarmonicCount = ui->UpDownHarm->position();
    ui->Harm_quant->setText(QString::number(SampleSettings.HarmonicCount));

    // The rows of a first start; only rows 1 and 2 show their numbers, the other edits stay
    // empty. Each text runs Edit1Change, which stores the same number again.
    SampleSettings.Harmonics = ondulo::first_start_settings().Harmonics;
    for (std::size_t k = 0; k < 2; ++k) {
        rows_[k].frequency->setText(QString::number(SampleSettings.Harmonics[k].Frequency));
        rows_[k].amplitude->setText(QString::number(SampleSettings.Harmonics[k].Amplitude));
    }
    EditEnabler();

    showSampleRate(RateCaption::Small);
    showChannelsAndBits();
    showDurationAndRows();
    drawDefaultEnvelope();
    clearProgressBox(ui->SynthProgressBar);
    clearProgressBox(ui->PlayerProgress);
    repaint();

    // A failing step shows the error and skips the rest.
    guarded([&] {
        settingsStartupStep();
        pictureStartupStep();
        ui->PauseBitBtn->setEnabled(false);
        ui->StopBitBtn->setEnabled(false);
        // The live preview's buttons stay off until its window is shown.
        for (QPushButton* button : PreviewForm->findChildren<QPushButton*>())
            button->setEnabled(false);
    });
}

void TF1::drawDefaultEnvelope() {
    Document.edited();
    ondulo::Canvas& canvas = ui->BMP_sample->canvas();
    canvas.rectangle(-1, -1, ui->BMP_sample->width() + 1, ui->BMP_sample->height() + 1);
    canvas.moveTo(0, 100);
    canvas.lineTo(220, 0);
    canvas.lineTo(441, 100);
    ui->BMP_sample->update();
}

void TF1::whitenBar(ondulo::PaintBox* bar, int width) {
    ondulo::Canvas& canvas = bar->canvas();
    canvas.setBrushColor(ondulo::Canvas::kWhite);
    canvas.rectangle(0, 0, width, bar->height());
    bar->update();
}

void TF1::clearProgressBox(ondulo::PaintBox* box) {
    whitenBar(box, box->width());
}

void TF1::moveMarker(std::int64_t part, std::int64_t whole) {
    ui->Panel3->move(markerLeft(ui->BMP_sample->x(), ui->BMP_sample->width(), part, whole),
                     ui->Panel3->y());
}

void TF1::settingsStartupStep() {
    SettingsFileName = QStringLiteral("default.set");
    if (!QFileInfo(SettingsFileName).isFile())
        SaveSampleSettings(SettingsFileName);
    showSettingsFile();
    LoadSampleSettings(SettingsFileName);
    DisplaySampleSettings();
}

void TF1::pictureStartupStep() {
    Document.edited();
    // The name comes first: when the load fails, it already names the file that failed.
    PictureFileName = QStringLiteral("default.bmp");
    if (!QFileInfo(PictureFileName).isFile())
        savePicture(PictureFileName);
    showPictureFile();
    ui->BMP_sample->setBitmap(ondulo::load_bitmap(PictureFileName));
    pictureHistory_.clear();
    SoundFileName = soundFileOf(PictureFileName);
}

void TF1::showSettingsFile() {
    setCaption(ui->SETfilename, QStringLiteral("Файл настроек: ") + fileNamePart(SettingsFileName));
    ui->SETfilename->setToolTip(SettingsFileName);
}

void TF1::showPictureFile() {
    setCaption(ui->BMP_name, fileNamePart(PictureFileName));
    ui->BMP_name->setToolTip(PictureFileName);
}

// ---------------------------------------------------------------------------------------------
// Envelope editor

void TF1::BMP_sampleMouseDown(Qt::MouseButton button, int X, int Y) {
    ondulo::Canvas& canvas = ui->BMP_sample->canvas();
    // A stroke, paused or not, is one step to undo: from this press to the release.
    if (button == Qt::LeftButton || button == Qt::RightButton) {
        pictureHistory_.begin(canvas);
        Document.strokeBegan(X);
    }
    if (button == Qt::LeftButton) {
        canvas.setPenColor(ondulo::Canvas::kBlack);
        DrawingActive = true;
        canvas.moveTo(X, Y);
    } else if (button == Qt::RightButton) {
        DrawingActive = true;
        canvas.setPenColor(ondulo::Canvas::kWhite);
        eraseDisc(X, Y);
    }
}

void TF1::BMP_sampleMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int X,
                              int Y) {
    Document.edited();
    // The state is compared as a whole: a modifier key or a second button pauses the stroke.
    const bool plain =
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    const bool draws = buttons == Qt::LeftButton || buttons == Qt::RightButton;
    // An undo or redo in the middle of a stroke ended its step: what the stroke draws from
    // here on is a step of its own.
    if (DrawingActive && plain && draws && !pictureHistory_.isOpen())
        pictureHistory_.begin(ui->BMP_sample->canvas());
    if (DrawingActive && plain && buttons == Qt::LeftButton) {
        ondulo::Canvas& canvas = ui->BMP_sample->canvas();
        canvas.setPenColor(ondulo::Canvas::kBlack);
        canvas.lineTo(X, Y);
        ui->BMP_sample->update();
    }
    if (DrawingActive && plain && buttons == Qt::RightButton) {
        ui->BMP_sample->canvas().setPenColor(ondulo::Canvas::kWhite);
        eraseDisc(X, Y);
    }
}

void TF1::BMP_sampleMouseUp() {
    DrawingActive = false;
    pictureHistory_.end(ui->BMP_sample->canvas());
}

void TF1::eraseDisc(int X, int Y) {
    Document.edited();
    ui->BMP_sample->canvas().ellipse(X - 4, Y - 4, X + 4, Y + 4);
    ui->BMP_sample->update();
}

void TF1::ClearButtonClick() {
    Document.edited();
    pictureHistory_.begin(ui->BMP_sample->canvas());
    ui->BMP_sample->canvas().rectangle(-1, -1, ui->BMP_sample->width() + 1,
                                       ui->BMP_sample->height() + 1);
    pictureHistory_.end(ui->BMP_sample->canvas());
    ui->BMP_sample->update();
}

void TF1::undoPicture() {
    Document.edited();
    const ondulo::WholeSound before = wholeSound();
    ondulo::WholeSound sound = before;
    if (pictureHistory_.undo(ui->BMP_sample->canvas(), sound))
        ui->BMP_sample->update();
    if (sound != before)
        showWholeSound(sound);
}

void TF1::redoPicture() {
    Document.edited();
    const ondulo::WholeSound before = wholeSound();
    ondulo::WholeSound sound = before;
    if (pictureHistory_.redo(ui->BMP_sample->canvas(), sound))
        ui->BMP_sample->update();
    if (sound != before)
        showWholeSound(sound);
}

ondulo::WholeSound TF1::wholeSound() const {
    return {SampleSettings, PictureFileName, SettingsFileName, FitLine->text(), FitLine->toolTip()};
}

void TF1::showWholeSound(const ondulo::WholeSound& sound) {
    SampleSettings = sound.settings;
    PictureFileName = sound.pictureName;
    SettingsFileName = sound.settingsName;
    FitLine->setText(sound.fitLine);
    FitLine->setToolTip(sound.fitSource);
    showPictureFile();
    showSettingsFile();
    showWholeSettings();
}

// ---------------------------------------------------------------------------------------------
// New sounds

void TF1::RandomSoundClick() {
    changeWholeSound([this](ondulo::ExploredSound& sound, ondulo::ExploreRandom& random) {
        ondulo::randomise(sound, Explore->category(), Explore->locks(), random);
    });
}

void TF1::MutateClick() {
    changeWholeSound([this](ondulo::ExploredSound& sound, ondulo::ExploreRandom& random) {
        ondulo::mutate(sound, Explore->locks(), random);
    });
}

void TF1::changeWholeSound(
    const std::function<void(ondulo::ExploredSound&, ondulo::ExploreRandom&)>& change) {
    ondulo::ExploredSound sound{SampleSettings,
                                ondulo::envelope_levels(ui->BMP_sample->canvas().blackMask())};
    ondulo::ExploreRandom random(std::random_device{}());
    change(sound, random);
    replaceWholeSound(sound, !Explore->locks().envelope);
}

void TF1::replaceWholeSound(const ondulo::ExploredSound& sound, bool drawEnvelope,
                            const std::function<void(ondulo::WholeSound&)>& rename) {
    ondulo::Canvas& canvas = ui->BMP_sample->canvas();
    Document.edited();
    const ondulo::WholeSound before = wholeSound();
    pictureHistory_.begin(canvas, &before);
    if (drawEnvelope)
        ondulo::draw_envelope(canvas, sound.levels);
    ondulo::WholeSound after = before;
    after.settings = sound.settings;
    if (rename)
        rename(after);
    pictureHistory_.end(canvas, &after);
    ui->BMP_sample->update();
    showWholeSound(after);
}

void TF1::showWholeSettings() {
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        const QSignalBlocker quiet(rows_[k].enabled);
        rows_[k].enabled->setChecked(SampleSettings.Harmonics[k].Enabled == 1);
    }
    DisplaySampleSettings();
}

void TF1::LibraryClick() {
    if (Library == nullptr) {
        Library = new ondulo::LibraryWindow(this, ondulo::shipped_library_folders(),
                                            ondulo::own_library_folder());
        connect(Library, &ondulo::LibraryWindow::chosen, this, &TF1::openLibrarySound);
    }
    Library->showListed();
    // To the left of the main window, where the preview's window does not go.
    Library->move(std::max(0, frameGeometry().left() - Library->frameGeometry().width() - 8),
                  frameGeometry().top());
}

void TF1::openLibrarySound(const ondulo::LibrarySound& sound) {
    guarded([&] {
        ondulo::SampleSettings settings;
        ondulo::LoadSampleSettings(settings, ondulo::to_local_path(sound.settings));
        const ondulo::Canvas picture(ondulo::load_bitmap(sound.picture));
        // Saved in the working folder under the sound's name: the library stays as it is.
        replaceWholeSound({settings, ondulo::envelope_levels(picture.blackMask())}, true,
                          [&sound](ondulo::WholeSound& named) {
                              named.pictureName = sound.name + ".bmp";
                              named.settingsName = sound.name + ".set";
                          });
    });
}

QString TF1::startHint() const {
    const auto percent = ondulo::highest_sum_percent(
        SampleSettings, ondulo::highest_level(ui->BMP_sample->canvas().blackMask()));
    QString hint = QStringLiteral("Наибольшая сумма гармоник: %1 % полной шкалы").arg(percent);
    if (percent > 100)
        hint += QStringLiteral("\nВнимание: сумма выйдет за пределы выборки, выборки "
                               "«перевернутся», и звук будет искажён");
    return hint + QLatin1Char('\n') + ondulo::previewHint();
}

// ---------------------------------------------------------------------------------------------
// Picture files

void TF1::OpenBMPClick() {
    const auto name = chooseFileToOpen(
        OpenBMPDialog, ".bmp", QStringLiteral("Не выбран файл в формате Windows Bitmap (*.bmp)"));
    if (name)
        openPicture(*name);
}

void TF1::openPicture(const QString& fileName) {
    Document.edited();
    // The name is taken only once the picture has loaded: were a file that failed to load
    // named, the next Save would write the picture on screen over it.
    guarded([&] {
        ui->BMP_sample->setBitmap(ondulo::load_bitmap(fileName));
        PictureFileName = fileName;
        pictureHistory_.clear();
        showPictureFile();
    });
}

void TF1::savePicture(const QString& fileName) {
    const ondulo::Canvas& canvas = ui->BMP_sample->canvas();
    ondulo::save_bitmap(canvas.image(), fileName, canvas.depth());
}

void TF1::SaveBMPClick() {
    guarded([&] { savePicture(PictureFileName); });
}

// Saving a copy keeps the picture's name: later saves and the sound's name follow the picture
// the user opened, unlike the settings' save-as, which adopts the new name.
void TF1::SaveBMPasClick() {
    SaveDialog1.fileName = PictureFileName;
    if (!dialogs_.execute(this, SaveDialog1))
        return;
    guarded([&] { savePicture(SaveDialog1.fileName); });
}

// ---------------------------------------------------------------------------------------------
// Format labels

void TF1::showSampleRate(RateCaption letter) {
    // Two texts that differ in their first letter: which one shows tells a synthesis ran.
    const QString head = letter == RateCaption::Capital ? QStringLiteral("Частота дискретизации: ")
                                                        : QStringLiteral("частота дискретизации: ");
    setCaption(ui->freque,
               head + QString::number(SampleSettings.SampleRate) + QStringLiteral(" Гц"));
}

void TF1::showChannelsAndBits() {
    setCaption(ui->Label1, QStringLiteral("число каналов: %1; разрядность: %2 бит")
                               .arg(SampleSettings.Channels)
                               .arg(SampleSettings.BitsPerSample));
}

void TF1::showDurationAndRows() {
    setCaption(ui->Label16, QStringLiteral("длительность %1 сек, число гармоник %2")
                                .arg(SampleSettings.Duration)
                                .arg(SampleSettings.HarmonicCount));
}

// ---------------------------------------------------------------------------------------------
// Settings panel

void TF1::RadioButton8000Click(QRadioButton* sender) {
    Document.edited();
    for (std::size_t i = 0; i < rateButtons_.size(); ++i)
        if (sender == rateButtons_[i])
            SampleSettings.SampleRate = kRates[i];
    showSampleRate(RateCaption::Small);
    showChannelsAndBits();
}

void TF1::RadioButtonMonoClick(QRadioButton* sender) {
    Document.edited();
    if (sender == ui->RadioButtonMono)
        SampleSettings.Channels = 1;
    else if (sender == ui->RadioButtonStereo)
        SampleSettings.Channels = 2;
    showChannelsAndBits();
}

void TF1::RadioButton8bitClick(QRadioButton* sender) {
    Document.edited();
    if (sender == ui->RadioButton8bit)
        SampleSettings.BitsPerSample = 8;
    else if (sender == ui->RadioButton16bit)
        SampleSettings.BitsPerSample = 16;
    showChannelsAndBits();
}

void TF1::Duration_textChange() {
    Document.edited();
    storeTypedNumber(ui->Duration_text, SampleSettings.Duration);
    showDurationAndRows();
    EditEnabler();
}

void TF1::UpDownDurationClick() {
    Document.edited();
    SampleSettings.Duration = ui->UpDownDuration->position();
    showDurationAndRows();
}

void TF1::Harm_quantChange() {
    Document.edited();
    storeTypedNumber(ui->Harm_quant, SampleSettings.HarmonicCount);
    showDurationAndRows();
    EditEnabler();
}

void TF1::UpDownHarmClick() {
    Document.edited();
    SampleSettings.HarmonicCount = ui->UpDownHarm->position();
    showDurationAndRows();
    EditEnabler();
}

void TF1::Edit1Change(QLineEdit* sender) {
    Document.edited();
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        ondulo::Harmonic& harmonic = SampleSettings.Harmonics[k];
        const std::pair<QLineEdit*, std::int32_t*> fields[] = {
            {rows_[k].frequency, &harmonic.Frequency},
            {rows_[k].amplitude, &harmonic.Amplitude},
            {rows_[k].phase, &harmonic.Phase}};
        for (const auto& [edit, field] : fields) {
            if (sender == edit) {
                storeTypedNumber(sender, *field);
                return;
            }
        }
    }
}

void TF1::EditEnabler1Click(QCheckBox* sender) {
    Document.edited();
    for (std::size_t k = 0; k < rows_.size(); ++k)
        if (sender == rows_[k].enabled)
            SampleSettings.Harmonics[k].Enabled = sender->isChecked() ? 1 : 0;
    EditEnabler();
}

void TF1::EditEnabler() {
    const QPalette standard = QApplication::palette();
    for (std::size_t k = 0; k < rows_.size(); ++k) {
        const bool usable = ondulo::row_in_use(SampleSettings, static_cast<int>(k));
        for (QLineEdit* edit : {rows_[k].frequency, rows_[k].amplitude, rows_[k].phase}) {
            // A row out of use is greyed as the layout's disabled edits are.
            QPalette palette = edit->palette();
            palette.setColor(QPalette::Base, usable ? standard.color(QPalette::Base)
                                                    : standard.color(QPalette::Button));
            edit->setPalette(palette);
            edit->setEnabled(usable);
        }
    }
}

void TF1::DisplaySampleSettings() {
    if (SampleSettings.Channels == 1)
        ui->RadioButtonMono->setChecked(true);
    else if (SampleSettings.Channels == 2)
        ui->RadioButtonStereo->setChecked(true);
    if (SampleSettings.BitsPerSample == 8)
        ui->RadioButton8bit->setChecked(true);
    else if (SampleSettings.BitsPerSample == 16)
        ui->RadioButton16bit->setChecked(true);
    for (std::size_t i = 0; i < kRates.size(); ++i)
        if (SampleSettings.SampleRate == kRates[i])
            rateButtons_[i]->setChecked(true);

    // A spinner's position is a signed 16-bit number: a loaded value reaches it by its low 16
    // bits (70000 puts it at 4464), while the edit shows the whole value.
    const auto low16 = [](std::int32_t v) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    };
    ui->UpDownDuration->setPosition(low16(SampleSettings.Duration));
    ui->Duration_text->setText(QString::number(SampleSettings.Duration));
    ui->UpDownHarm->setPosition(low16(SampleSettings.HarmonicCount));
    ui->Harm_quant->setText(QString::number(SampleSettings.HarmonicCount));
    EditEnabler();

    for (std::size_t k = 0; k < rows_.size(); ++k) {
        const ondulo::Harmonic& harmonic = SampleSettings.Harmonics[k];
        rows_[k].frequency->setText(QString::number(harmonic.Frequency));
        rows_[k].amplitude->setText(QString::number(harmonic.Amplitude));
        rows_[k].phase->setText(QString::number(harmonic.Phase));
    }
}

void TF1::storeTypedNumber(const QLineEdit* edit, std::int32_t& field) {
    // The number rule reads one byte per character; anything outside Latin-1 is no digit anyway.
    const auto number = ondulo::Text2Int(edit->text().toLatin1().toStdString());
    field = number.value; // stored even when faulty, before the warning
    if (number.position != 0)
        dialogs_.warningBox(this, QStringLiteral("Введите цифру в позиции: ") +
                                      QString::number(number.position));
}

// ---------------------------------------------------------------------------------------------
// Settings file

void TF1::SaveSampleSettings(const QString& fileName) {
    ondulo::SaveSampleSettings(SampleSettings, ondulo::to_local_path(fileName));
}

void TF1::LoadSampleSettings(const QString& fileName) {
    Document.edited();
    ondulo::LoadSampleSettings(SampleSettings, ondulo::to_local_path(fileName));
}

void TF1::OpenSETbuttonClick() {
    const auto name = chooseFileToOpen(OpenSETDialog, ".set",
                                       QStringLiteral("Не выбран файл настроек звука (*.set)"));
    if (name)
        openSettings(*name);
}

void TF1::openSettings(const QString& fileName) {
    SettingsFileName = fileName;
    showSettingsFile();
    guarded([&] {
        LoadSampleSettings(SettingsFileName);
        DisplaySampleSettings();
    });
}

void TF1::SaveSETbuttonClick() {
    guarded([&] { SaveSampleSettings(SettingsFileName); });
}

void TF1::SaveSETasClick() {
    SaveSET.fileName = SettingsFileName;
    if (!dialogs_.execute(this, SaveSET))
        return;
    guarded([&] {
        SaveSampleSettings(SaveSET.fileName);
        // Unlike the picture's save-as, the settings go on under their new name.
        SettingsFileName = SaveSET.fileName;
        showSettingsFile();
    });
}

// ---------------------------------------------------------------------------------------------
// Synthesis

void TF1::StartClick() {
    if (extensionOf(PictureFileName) != ".bmp") {
        dialogs_.messageBox(QStringLiteral("Выберите BMP-файл для обработки"));
        return;
    }
    ondulo::PlanRefusal refusal{};
    const auto plan = ondulo::plan_sound(SampleSettings, &refusal);
    if (!plan) {
        dialogs_.messageBox(ondulo::refusalText(refusal));
        return;
    }
    stopPlayer();
    amp2wav(*plan);
}

void TF1::BMP2Amp() {
    EnvelopeNodes = ondulo::extract_envelope(ui->BMP_sample->canvas().blackMask(),
                                             SampleSettings.BitsPerSample);
}

void TF1::amp2wav(const ondulo::SoundPlan& plan) {
    showSampleRate(RateCaption::Capital);
    BMP2Amp();
    ProgressStep = 8;
    ProgressCounter = 0;
    ui->SynthProgressBar->wipe();
    ui->SynthProgressBar->repaint();
    TotalSamples = plan.totalSamples;
    SoundFileName = soundFileOf(PictureFileName);

    std::int64_t frames = 0;
    ondulo::SampleStats stats;
    const bool written = guarded([&] {
        frames = ondulo::write_wav_file(
            ondulo::to_local_path(SoundFileName),
            ondulo::Synthesizer(SampleSettings, plan, EnvelopeNodes),
            [this](int) {
                DrawProgress(ondulo::kPictureColumns);
                ++ProgressCounter;
            },
            &stats);
    });
    if (!written)
        return;
    setCaption(ui->TactsLabel, QStringLiteral("сгенерировано выборок: %1").arg(frames));
    // The caption stays as laid out; what wrapped around is told on hovering it.
    ui->TactsLabel->setToolTip(
        stats.wrapped == 0
            ? QString()
            : QStringLiteral("Переполнение: у %1 из %2 выборок сумма гармоник вышла за пределы и "
                             "«перевернулась» (пик %3 % полной шкалы), звук искажён")
                  .arg(stats.wrapped)
                  .arg(stats.samples)
                  .arg(stats.peak * 100 / ondulo::full_scale(SampleSettings.BitsPerSample)));
    showSoundFile();
    repaint();
}

void TF1::DrawProgress(int total) {
    if (ProgressCounter % ProgressStep != 0)
        return;
    ondulo::PaintBox* bar = ui->SynthProgressBar;
    whitenBar(bar, markerLeft(0, bar->width(), ProgressCounter, total));
    moveMarker(ProgressCounter, total);
    repaint();
}

// ---------------------------------------------------------------------------------------------
// Player and sound files

void TF1::stopPlayer() {
    MediaPlayer1.close();
    Timer1.stop();
    ui->PauseBitBtn->setEnabled(false);
    ui->StopBitBtn->setEnabled(false);
}

void TF1::showSoundFile() {
    ui->OpenWAV->setText(QStringLiteral("WAV-файл: ") + fileNamePart(SoundFileName));
    ui->OpenWAV->setToolTip(SoundFileName);
}

void TF1::PlayBitBtnClick() {
    ui->PauseBitBtn->setEnabled(true);
    ui->StopBitBtn->setEnabled(true);
    ui->PauseBitBtn->setText(QStringLiteral("Пауза"));
    MediaPlayer1.setFileName(SoundFileName);
    if (!guarded([&] { MediaPlayer1.open(); }))
        return;
    MediaPlayer1.play();
    // Kept in the command's order although positions are always in milliseconds here: it is
    // the step after which length and position are read.
    MediaPlayer1.setTimeFormatMilliseconds();
    const std::int64_t interval = MediaPlayer1.length() / 50;
    // A timer with the interval 0 never fires.
    Timer1.setInterval(static_cast<int>(std::min<std::int64_t>(interval, INT32_MAX)));
    if (interval > 0)
        Timer1.start();
    else
        Timer1.stop();
}

void TF1::PauseBitBtnClick() {
    // With nothing open the toggle fails: the error is shown and the caption stays as it was.
    if (!guarded([&] { MediaPlayer1.pauseToggle(); }))
        return;
    const bool pausing = ui->PauseBitBtn->text() == QStringLiteral("Пауза");
    ui->PauseBitBtn->setText(pausing ? QStringLiteral("Продолжить") : QStringLiteral("Пауза"));
}

void TF1::StopBitBtnClick() {
    if (!guarded([&] { MediaPlayer1.stop(); }))
        return;
    clearProgressBox(ui->PlayerProgress);
    repaint();
}

void TF1::Timer1Timer() {
    // With no sound open (an open failed while the timer ran) there is nothing to follow: the
    // timer stops quietly, and bar, marker and time keep what they showed.
    if (!MediaPlayer1.isOpen()) {
        Timer1.stop();
        return;
    }
    // A sound of no length stands at its start.
    const std::int64_t length = MediaPlayer1.length();
    const std::int64_t position = length > 0 ? MediaPlayer1.position() : 0;
    const std::int64_t whole = length > 0 ? length : 1;
    moveMarker(position, whole);
    ondulo::PaintBox* bar = ui->PlayerProgress;
    whitenBar(bar, markerLeft(0, bar->width(), position, whole));
    ui->PlayerTime->setText(ondulo::player_time_text(MediaPlayer1.position()));
    repaint();
}

void TF1::OpenWAVClick() {
    // A cancelled dialog changes nothing: the sound to play stays the same.
    if (dialogs_.execute(this, OpenDialog2))
        openSound(OpenDialog2.fileName);
}

void TF1::openSound(const QString& fileName) {
    SoundFileName = fileName;
    showSoundFile();
}

void TF1::openFiles(const QStringList& fileNames, bool analyse) {
    for (const QString& given : fileNames) {
        // A full path, as the open dialogs give: the sound of a picture then lies beside it.
        const QString fileName = ondulo::from_local_path(
            std::filesystem::absolute(ondulo::to_local_path(given)).lexically_normal().string());
        const std::string extension = extensionOf(fileName);
        if (extension == ".bmp")
            openPicture(fileName);
        else if (extension == ".set")
            openSettings(fileName);
        else if (extension == ".wav" && !analyse)
            openSound(fileName);
        else if (extension == ".wav" || ondulo::is_sound_for_analysis(fileName))
            analyseSound(fileName);
        else
            dialogs_.messageBox(
                QStringLiteral("Файл %1 не открыт: открываются только BMP-файлы (*.bmp), "
                               "файлы настроек звука (*.set), WAV-файлы (*.wav) и, для "
                               "анализа, звуковые файлы (FLAC, Ogg, Opus, MP3, AIFF…)")
                    .arg(QDir::toNativeSeparators(given)));
    }
}

void TF1::OpenSoundForAnalysisClick() {
    if (dialogs_.execute(this, OpenSoundDialog))
        analyseSound(OpenSoundDialog.fileName);
}

void TF1::analyseSound(const QString& fileName) {
    const ondulo::SoundAnalysis analysis = ondulo::analyse_sound_file(this, fileName);
    // A file refused is an error, as the window's other refusals of a file are.
    if (!analysis.refusal.isEmpty())
        dialogs_.errorBox(this, analysis.refusal);
    if (!analysis.fit)
        return; // refused, or stopped: nothing changes
    // Named beside the sound, not yet saved; a picture already there keeps its name to itself.
    // The name's own bytes, whatever they are: a name that is no UTF-8 is still its own.
    const std::string sound = ondulo::to_local_path(fileName);
    const std::string stem = sound.substr(0, sound.size() - ondulo::extension_of(sound).size());
    std::string picture = stem + ".bmp";
    std::error_code error;
    for (int k = 2; std::filesystem::exists(picture, error); ++k)
        picture = stem + "-" + std::to_string(k) + ".bmp";
    replaceWholeSound(analysis.fit->sound, true, [&](ondulo::WholeSound& named) {
        named.pictureName = ondulo::from_local_path(picture);
        named.fitLine = ondulo::fit_quality_text(*analysis.fit);
        named.fitSource = QDir::toNativeSeparators(fileName);
    });
}

void TF1::SaveWAVasClick() {
    SaveWAVasDialog.fileName = SoundFileName;
    if (!dialogs_.execute(this, SaveWAVasDialog))
        return;
    stopPlayer();
    guarded([&] { FileCopy(SoundFileName, SaveWAVasDialog.fileName); });
}

void TF1::FileCopy(const QString& source, const QString& destination) {
    ondulo::copy_file_safely(ondulo::to_local_path(source), ondulo::to_local_path(destination));
}

// ---------------------------------------------------------------------------------------------
// Shell

void TF1::DirectPlayTimerTimer() {
    // The live preview's node under its playhead; 0 while it is stopped, so that every tick
    // then puts the marker back at the left edge, whatever the synthesis or the player set.
    PreviewNode = PreviewForm->node();
    moveMarker(PreviewNode, ondulo::kPictureColumns);
}

void TF1::HelpClick() {
    HelpForm->show();
    HelpForm->raise();
    HelpForm->activateWindow();
}

void TF1::aboutClick() {
    AboutBox->show();
    AboutBox->raise();
    AboutBox->activateWindow();
}

void TF1::ExitButtonClick() {
    close();
}

void TF1::exit_menuClick() {
    close();
}

void TF1::showError(const std::exception& error) {
    dialogs_.errorBox(this, QString::fromStdString(ondulo::with_full_stop(error.what())));
}

bool TF1::eventFilter(QObject* watched, QEvent* event) {
    // Start's hint is worked out when it is shown, for the settings and picture of that moment.
    if (event->type() == QEvent::ToolTip && watched == ui->Start) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), startHint(), ui->Start);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

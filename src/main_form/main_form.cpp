#include "main_form/main_form.h"

#include "ui_main_form.h"

#include "about_form/about_form.h"
#include "help_form/help_form.h"
#include "look/look.h"
#include "main_form/after_first_paint.h"
#include "main_form/guarded.h"
#include "main_form/instrument_export.h"
#include "main_form/language_menu.h"
#include "main_form/paste_guard.h"
#include "main_form/preview_keys.h"
#include "main_form/sound_drag.h"
#include "preview/preview_form.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

TF1::TF1(ondulo::UserDialogs& dialogs, std::unique_ptr<ondulo::AudioOutput> output, QWidget* parent,
         std::unique_ptr<ondulo::AudioDevice> previewDevice)
    : QMainWindow(parent), ui(std::make_unique<Ui::TF1>()), dialogs_(dialogs) {
    // The window's font before its controls are made: they take it as they are made, instead of
    // each being told of a change afterwards.
    ondulo::look::apply(this);
    ui->setupUi(this);
    buildControls();
    marker_ = std::make_unique<ondulo::PositionMarker>(ui->Panel3, ui->BMP_sample);
    settings_ = std::make_unique<ondulo::SettingsPanel>(*ui, Document, dialogs_, this);
    editor_ = std::make_unique<ondulo::EnvelopeEditor>(*ui, Document, this);
    player_ = std::make_unique<ondulo::PlayerPanel>(*ui, Document, dialogs_, *marker_,
                                                    std::move(output), this);
    synthesis_ = std::make_unique<ondulo::SynthesisRunner>(*ui, Document, dialogs_, *settings_,
                                                           *marker_, this);
    files_ =
        std::make_unique<ondulo::FileCommands>(*ui, Document, dialogs_, *settings_, *player_, this);
    newSounds_ = std::make_unique<ondulo::NewSoundCommands>(Document, dialogs_, ui->MainMenu1,
                                                            ui->help_menu->menuAction(), this);
    connectHandlers();
    previewForm_ = new TPreviewForm(Document, this, std::move(previewDevice));
    // F5, Esc and the note keys, in this window and the preview's alike; Esc is this window's
    // cancel key (its exit button) while the preview is silent.
    new ondulo::PreviewKeys(this, previewForm_, [this] { ui->ExitButton->click(); });
    // The sound delivered elsewhere: as a sampler instrument, or dragged out as its file.
    new ondulo::InstrumentExport(ui->save_menu, Document, dialogs_, *previewForm_, this);
    new ondulo::SoundDrag(ui->BMP_name, Document, *synthesis_);
    new ondulo::LanguageMenu(ui->help_menu, dialogs_, this);
    FormCreate();
    // What the first image does without: the MIDI system's sources.
    new ondulo::AfterFirstPaint(this, std::chrono::milliseconds(200),
                                [this] { previewForm_->startInputs(); });
    // The secondary windows belong to the main window: closing it ends the program even
    // while they are shown.
    aboutBox_ = new TAboutBox(this);
    helpForm_ = new THelpForm(this);
    ui->Start->setFocus();
}

TF1::~TF1() {
    // FormDestroy: the preview stops and releases its output before what it reads goes.
    delete previewForm_;
}

void TF1::buildControls() {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ui->Start->setFont(ondulo::look::startFont());

    ui->centralwidget->setFixedSize(632, 434);
    setFixedSize(632, 434 + ui->MainMenu1->sizeHint().height());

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
    // Labels that size themselves to their text.
    for (QLabel* label : {ui->BMP_name, ui->SETfilename, ui->freque, ui->Label1, ui->Label16,
                          ui->Label17, ui->Label9, ui->Label4})
        label->adjustSize();

    new ondulo::PasteGuard(this);
    directPlayTimer_.setInterval(1000);
    directPlayTimer_.start();
}

void TF1::connectHandlers() {
    // A sound written or copied lets the player go of its file first.
    connect(synthesis_.get(), &ondulo::SynthesisRunner::writing, player_.get(),
            &ondulo::PlayerPanel::stopPlayer);
    connect(synthesis_.get(), &ondulo::SynthesisRunner::written, files_.get(),
            &ondulo::FileCommands::showSoundFile);
    // A sound replaced as a whole, or a step that brought other settings or names back.
    connect(editor_.get(), &ondulo::EnvelopeEditor::wholeSoundChanged, files_.get(),
            &ondulo::FileCommands::showWholeSound);
    connect(newSounds_.get(), &ondulo::NewSoundCommands::replaced, files_.get(),
            &ondulo::FileCommands::showWholeSound);

    connect(ui->ExitButton, &QPushButton::clicked, this, &TF1::ExitButtonClick);
    connect(ui->exit_menu, &QAction::triggered, this, &TF1::exit_menuClick);
    connect(ui->Help, &QAction::triggered, this, &TF1::HelpClick);
    connect(ui->about, &QAction::triggered, this, &TF1::aboutClick);
    connect(&directPlayTimer_, &QTimer::timeout, this, &TF1::DirectPlayTimerTimer);
}

void TF1::FormCreate() {
    settings_->showFirstStart();
    Document.drawFirstStart();
    ondulo::clear_progress_box(ui->SynthProgressBar);
    ondulo::clear_progress_box(ui->PlayerProgress);
    repaint();

    // A failing step shows the error and skips the rest.
    ondulo::guarded(dialogs_, this, [&] {
        files_->settingsStartupStep();
        files_->pictureStartupStep();
        ui->PauseBitBtn->setEnabled(false);
        ui->StopBitBtn->setEnabled(false);
        // The live preview's buttons stay off until its window is shown.
        for (QPushButton* button : previewForm_->findChildren<QPushButton*>())
            button->setEnabled(false);
    });
}

void TF1::DirectPlayTimerTimer() {
    // The live preview's node under its playhead; 0 while it is stopped, so that every tick
    // then puts the marker back at the left edge, whatever the synthesis or the player set.
    previewNode_ = previewForm_->node();
    marker_->moveTo(previewNode_, ondulo::kPictureColumns);
}

void TF1::HelpClick() {
    helpForm_->show();
    helpForm_->raise();
    helpForm_->activateWindow();
}

void TF1::aboutClick() {
    aboutBox_->show();
    aboutBox_->raise();
    aboutBox_->activateWindow();
}

void TF1::ExitButtonClick() {
    close();
}

void TF1::exit_menuClick() {
    close();
}

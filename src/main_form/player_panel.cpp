#include "main_form/player_panel.h"

#include "ui_main_form.h"

#include "document/sound_document.h"
#include "main_form/guarded.h"
#include "main_form/position_marker.h"
#include "player/player_time_text.h"
#include "player/sound_file_output.h"

#include <algorithm>

namespace ondulo {

namespace {

std::unique_ptr<AudioOutput> orSoundOutput(std::unique_ptr<AudioOutput> output) {
    return output ? std::move(output) : std::make_unique<SoundFileOutput>();
}

} // namespace

PlayerPanel::PlayerPanel(Ui::TF1& ui, const SoundDocument& document, UserDialogs& dialogs,
                         PositionMarker& marker, std::unique_ptr<AudioOutput> output,
                         QWidget* window)
    : ui_(ui), document_(document), dialogs_(dialogs), marker_(marker), window_(window),
      player_(orSoundOutput(std::move(output))) {
    connect(ui_.PlayBitBtn, &QPushButton::clicked, this, &PlayerPanel::PlayBitBtnClick);
    connect(ui_.PauseBitBtn, &QPushButton::clicked, this, &PlayerPanel::PauseBitBtnClick);
    connect(ui_.StopBitBtn, &QPushButton::clicked, this, &PlayerPanel::StopBitBtnClick);
    connect(&timer_, &QTimer::timeout, this, &PlayerPanel::Timer1Timer);
}

void PlayerPanel::stopPlayer() {
    player_.close();
    timer_.stop();
    ui_.PauseBitBtn->setEnabled(false);
    ui_.StopBitBtn->setEnabled(false);
}

void PlayerPanel::PlayBitBtnClick() {
    ui_.PauseBitBtn->setEnabled(true);
    ui_.StopBitBtn->setEnabled(true);
    ui_.PauseBitBtn->setText(tr("Пауза"));
    player_.setFileName(document_.soundName());
    if (!guarded(dialogs_, window_, [&] { player_.open(); }))
        return;
    player_.play();
    // Kept in the command's order although positions are always in milliseconds here: it is
    // the step after which length and position are read.
    player_.setTimeFormatMilliseconds();
    const std::int64_t interval = player_.length() / 50;
    // A timer with the interval 0 never fires.
    timer_.setInterval(static_cast<int>(std::min<std::int64_t>(interval, INT32_MAX)));
    if (interval > 0)
        timer_.start();
    else
        timer_.stop();
}

void PlayerPanel::PauseBitBtnClick() {
    // With nothing open the toggle fails: the error is shown and the caption stays as it was.
    if (!guarded(dialogs_, window_, [&] { player_.pauseToggle(); }))
        return;
    const bool pausing = ui_.PauseBitBtn->text() == tr("Пауза");
    ui_.PauseBitBtn->setText(pausing ? tr("Продолжить") : tr("Пауза"));
}

void PlayerPanel::StopBitBtnClick() {
    if (!guarded(dialogs_, window_, [&] { player_.stop(); }))
        return;
    clear_progress_box(ui_.PlayerProgress);
    window_->repaint();
}

void PlayerPanel::Timer1Timer() {
    // With no sound open (an open failed while the timer ran) there is nothing to follow: the
    // timer stops quietly, and bar, marker and time keep what they showed.
    if (!player_.isOpen()) {
        timer_.stop();
        return;
    }
    // A sound of no length stands at its start.
    const std::int64_t length = player_.length();
    const std::int64_t position = length > 0 ? player_.position() : 0;
    const std::int64_t whole = length > 0 ? length : 1;
    marker_.moveTo(position, whole);
    whiten_bar(ui_.PlayerProgress, marker_left(0, ui_.PlayerProgress->width(), position, whole));
    ui_.PlayerTime->setText(player_time_text(player_.position()));
    window_->repaint();
}

} // namespace ondulo

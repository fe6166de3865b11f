#pragma once

#include "player/player.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace Ui {
class TF1;
}

class QWidget;

namespace ondulo {

class PositionMarker;
class SoundDocument;
class UserDialogs;

/// The player: Play, Pause and Stop for the document's sound file, and `Timer1`, which follows
/// the playback 50 times over the sound's length with the bar, the time and the marker.
class PlayerPanel : public QObject {
    Q_OBJECT
public:
    /// Plays through `output`; by default, the computer's sound output.
    PlayerPanel(Ui::TF1& ui, const SoundDocument& document, UserDialogs& dialogs,
                PositionMarker& marker, std::unique_ptr<AudioOutput> output, QWidget* window);

    Player& MediaPlayer1() { return player_; }
    QTimer& Timer1() { return timer_; }

    void PlayBitBtnClick();
    void PauseBitBtnClick();
    void StopBitBtnClick();
    void Timer1Timer();
    /// Closes the sound, stops following it and disables Pause and Stop.
    void stopPlayer();

private:
    Ui::TF1& ui_;
    const SoundDocument& document_;
    UserDialogs& dialogs_;
    PositionMarker& marker_;
    QWidget* window_;
    Player player_;
    QTimer timer_;
};

} // namespace ondulo

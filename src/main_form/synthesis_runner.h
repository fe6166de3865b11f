#pragma once

#include "synth/envelope_nodes.h"
#include "synth/sound_plan.h"

#include <QObject>
#include <QString>
#include <cstdint>

namespace Ui {
class TF1;
}

class QWidget;

namespace ondulo {

class PositionMarker;
class SettingsPanel;
class SoundDocument;
class UserDialogs;

/// «Старт»: the document's picture and settings made into the sound file beside the picture,
/// synchronously, with the progress bar and the marker moving on every 8th node, then the frame
/// count. Start's hint tells the highest sum the rows can reach.
class SynthesisRunner : public QObject {
    Q_OBJECT
public:
    SynthesisRunner(Ui::TF1& ui, SoundDocument& document, UserDialogs& dialogs,
                    SettingsPanel& settings, PositionMarker& marker, QWidget* window);

    // What the last synthesis worked from.
    const ondulo::EnvelopeNodes& EnvelopeNodes() const { return nodes_; }
    std::int64_t TotalSamples() const { return totalSamples_; }
    int ProgressCounter() const { return progressCounter_; }

    void StartClick();
    /// The picture's 441 envelope nodes at the settings' bits.
    void BMP2Amp();
    /// Writes the sound that `plan` describes; StartClick has checked that it can be made.
    void amp2wav(const SoundPlan& plan);
    void DrawProgress(int total);
    /// Start's hint: the highest sum the harmonics can reach over the picture, with a warning
    /// when it goes beyond full scale.
    QString startHint() const;

signals:
    /// A sound is about to be written: the player lets go of the file.
    void writing();
    /// The sound file was written, under the document's sound name.
    void written();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TF1& ui_;
    SoundDocument& document_;
    UserDialogs& dialogs_;
    SettingsPanel& settings_;
    PositionMarker& marker_;
    QWidget* window_;
    ondulo::EnvelopeNodes nodes_;
    std::int64_t totalSamples_ = 0;
    int progressStep_ = 8;
    int progressCounter_ = 0;
};

} // namespace ondulo

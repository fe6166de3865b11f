#pragma once

#include "synth/analysis/sound_fit.h"

#include <QString>
#include <optional>

class QWidget;

namespace ondulo {

/// What came of fitting a sound file in the window: the fit, or why there is none (empty when
/// the user stopped it).
struct SoundAnalysis {
    std::optional<SoundFit> fit;
    QString refusal;
};

/// Reads and fits the sound file `fileName` on a thread of its own, with a progress dialog
/// over `parent` whose «Отмена» (or Esc) stops it; the window stays drawn meanwhile.
SoundAnalysis analyse_sound_file(QWidget* parent, const QString& fileName);

/// The fit's quality in one line: «совпадение 41,2 дБ», and what the settings cannot carry.
QString fit_quality_text(const SoundFit& fit);

/// Whether `fileName` names a kind of sound file that opens only to be analysed (FLAC, Ogg,
/// Opus, MP3, AIFF, …): not a WAV file, which the player opens.
bool is_sound_for_analysis(const QString& fileName);

} // namespace ondulo

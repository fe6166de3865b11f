/*
 * Runs one synthesis from the click on Start to the finished WAV file. The click is checked first:
 * the picture's name must end in .bmp, and the settings must yield a plan; otherwise a box gives
 * the reason and nothing is written. amp2wav then takes the nodes from the document, resets the
 * progress and hands everything to write_wav_file, whose callback moves the progress on. Nodes,
 * total and counter stay in members, so they can still be read after the run.
 */
#include "main_form/synthesis_runner.h"

#include "ui_main_form.h"

#include "document/sound_document.h"
#include "main_form/file_names.h"
#include "main_form/guarded.h"
#include "main_form/position_marker.h"
#include "main_form/settings_panel.h"
#include "preview/preview_hint.h"
#include "qt_path/local_path.h"
#include "synth/sample_stats.h"
#include "synth/synthesizer.h"
#include "synth/wav_file.h"
#include "texts/refusal_text.h"

#include <QHelpEvent>
#include <QToolTip>

namespace ondulo {

namespace {

// What wrapped around in a sound just written; nothing when nothing did.
QString wrappedText(const SampleStats& stats, int bits) {
    if (stats.wrapped == 0)
        return {};
    // The peak is given relative to full scale: a peak of one and a half times full scale reads
    // 150.
    return SynthesisRunner::tr("Переполнение: у %1 из %2 выборок сумма гармоник вышла за пределы и "
                               "«перевернулась» (пик %3 % полной шкалы), звук искажён")
        .arg(stats.wrapped)
        .arg(stats.samples)
        .arg(stats.peak * 100 / full_scale(bits));
}

} // namespace

SynthesisRunner::SynthesisRunner(Ui::TF1& ui, SoundDocument& document, UserDialogs& dialogs,
                                 SettingsPanel& settings, PositionMarker& marker, QWidget* window)
    : ui_(ui), document_(document), dialogs_(dialogs), settings_(settings), marker_(marker),
      window_(window) {
    connect(ui_.Start, &QPushButton::clicked, this, &SynthesisRunner::StartClick);
    // The filter lets eventFilter answer the button's tooltip request with a text made on the
    // spot.
    ui_.Start->installEventFilter(this);
    set_caption(ui_.TactsLabel, QString(6, QLatin1Char(' ')));
}

void SynthesisRunner::StartClick() {
    if (extension_of_name(document_.pictureName()) != ".bmp") {
        dialogs_.messageBox(SynthesisRunner::tr("Выберите BMP-файл для обработки"));
        return;
    }
    PlanRefusal refusal{};
    const auto plan = plan_sound(document_.settings(), &refusal);
    if (!plan) {
        dialogs_.messageBox(refusalText(refusal));
        return;
    }
    // Emitted only after both checks, so a refused click does not disturb the player, and before
    // amp2wav touches the file.
    emit writing();
    amp2wav(*plan);
}

void SynthesisRunner::BMP2Amp() {
    nodes_ = document_.nodes();
}

void SynthesisRunner::amp2wav(const SoundPlan& plan) {
    settings_.showSampleRate(SettingsPanel::RateCaption::Capital);
    BMP2Amp();
    progressStep_ = 8;
    progressCounter_ = 0;
    ui_.SynthProgressBar->wipe();
    ui_.SynthProgressBar->repaint();
    totalSamples_ = plan.totalSamples;
    // The name has to be set before the write, which reads it back through soundName(). It stays
    // set if the write fails.
    document_.nameSound(sound_file_of(document_.pictureName()));

    std::int64_t frames = 0;
    SampleStats stats;
    const bool done = guarded(dialogs_, window_, [&] {
        frames = write_wav_file(
            to_local_path(document_.soundName()), Synthesizer(document_.settings(), plan, nodes_),
            [this](int) {
                // Drawing comes before counting, so the first call draws at 0 and the ninth at 8;
                // the calls between return at once from DrawProgress.
                DrawProgress(kPictureColumns);
                ++progressCounter_;
            },
            &stats);
    });
    // After a failure the label and its tooltip keep what the previous run left there, and
    // written() is not emitted.
    if (!done)
        return;
    set_caption(ui_.TactsLabel, SynthesisRunner::tr("сгенерировано выборок: %1").arg(frames));
    // The caption stays as laid out; what wrapped around is told on hovering it.
    ui_.TactsLabel->setToolTip(wrappedText(stats, document_.settings().BitsPerSample));
    emit written();
    window_->repaint();
}

void SynthesisRunner::DrawProgress(int total) {
    if (progressCounter_ % progressStep_ != 0)
        return;
    PaintBox* bar = ui_.SynthProgressBar;
    whiten_bar(bar, marker_left(0, bar->width(), progressCounter_, total));
    marker_.moveTo(progressCounter_, total);
    // repaint() paints at once. An update() would wait for the event loop, which does not turn
    // while the sound is being made.
    window_->repaint();
}

QString SynthesisRunner::startHint() const {
    const auto percent =
        highest_sum_percent(document_.settings(), highest_level(document_.picture().blackMask()));
    QString hint = SynthesisRunner::tr("Наибольшая сумма гармоник: %1 % полной шкалы").arg(percent);
    // Exactly 100 % still fits, so only a higher sum adds the warning.
    if (percent > 100)
        hint += SynthesisRunner::tr("\nВнимание: сумма выйдет за пределы выборки, выборки "
                                    "«перевернутся», и звук будет искажён");
    return hint + QLatin1Char('\n') + previewHint();
}

bool SynthesisRunner::eventFilter(QObject* watched, QEvent* event) {
    // Start's hint is worked out when it is shown, for the settings and picture of that moment.
    if (event->type() == QEvent::ToolTip && watched == ui_.Start) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), startHint(), ui_.Start);
        // Stops Qt from going on to show the button's own static tooltip.
        return true;
    }
    return false;
}

} // namespace ondulo

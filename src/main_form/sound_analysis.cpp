/*
 * Reads a sound file and fits the settings to it as background work, and words the outcome for the
 * user. analyse_sound_file lends its local result to the work, which fills in either the fit or a
 * refusal; for a file that cannot be taken, refusalText makes a sentence from the error's reason
 * and number. fit_quality_text describes a finished fit in one line, and is_sound_for_analysis
 * sorts file names by their suffix alone.
 */
#include "main_form/sound_analysis.h"

#include "main_form/background_work.h"
#include "qt_path/local_path.h"
#include "synth/analysis/fit_input_file.h"
#include "texts/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <cerrno>
#include <cstring>

namespace ondulo {

namespace {

// What `error.value()` counts depends on the reason: an errno code for Unopened, a number of
// frames for TooShort and TooLong, the frame at fault for NotFinite and a rate in Hz for
// RateUnheld. NotSound and NoFrames leave it out of their text.
QString refusalText(const FitInputError& error, const QString& fileName) {
    const QString name = QDir::toNativeSeparators(fileName);
    const QString value = QString::number(error.value());
    switch (error.reason()) {
    case FitInputError::Reason::Unopened:
        switch (error.value()) {
        case ENOENT:
            return QCoreApplication::translate("ondulo::SoundAnalysis", "Файла %1 нет").arg(name);
        case EISDIR:
            return QCoreApplication::translate("ondulo::SoundAnalysis", "%1 — это папка, а не звук")
                .arg(name);
        case ENODEV:
            return QCoreApplication::translate("ondulo::SoundAnalysis",
                                               "%1 — это не файл, а канал или устройство")
                .arg(name);
        // Any other code, such as EACCES, is told in the system's own words; strerror writes them
        // in the locale's encoding, hence fromLocal8Bit.
        default:
            return QCoreApplication::translate("ondulo::SoundAnalysis",
                                               "Файл %1 не открывается: %2")
                .arg(name, QString::fromLocal8Bit(std::strerror(static_cast<int>(error.value()))));
        }
    case FitInputError::Reason::NotSound:
        return QCoreApplication::translate(
                   "ondulo::SoundAnalysis",
                   "Файл %1 не открыт для анализа: это не звук, или звук в формате, "
                   "который не читается")
            .arg(name);
    case FitInputError::Reason::NoFrames:
        return QCoreApplication::translate("ondulo::SoundAnalysis",
                                           "В файле %1 нет звука: в нём ни одного кадра")
            .arg(name);
    case FitInputError::Reason::TooShort:
        return QCoreApplication::translate(
                   "ondulo::SoundAnalysis",
                   "Звук %1 слишком короткий для анализа: %2 кадров, а в картинке "
                   "%3 столбец")
            .arg(name, value)
            .arg(kPictureColumns);
    case FitInputError::Reason::TooLong:
        return QCoreApplication::translate(
                   "ondulo::SoundAnalysis",
                   "Звук %1 слишком длинный для анализа (кадров: %2), а "
                   "анализируются звуки не длиннее %3 кадров (%4 с при 44100 Гц)")
            .arg(name, value)
            .arg(kLongestFitFrames)
            .arg(kLongestFitFrames / 44100);
    case FitInputError::Reason::NotFinite:
        return QCoreApplication::translate(
                   "ondulo::SoundAnalysis",
                   "Звук %1 не открыт для анализа: в кадре %2 отсчёт — не число")
            .arg(name, value);
    case FitInputError::Reason::RateUnheld:
        return QCoreApplication::translate(
                   "ondulo::SoundAnalysis",
                   "Звук %1 не открыт для анализа: частоту дискретизации %2 Гц "
                   "нельзя задать в настройках")
            .arg(name, value);
    }
    // Reached only by a reason without a case; the switch has no default, so that compilers can
    // warn of a forgotten one. An empty refusal would look to the caller like a stop by the user.
    return {};
}

} // namespace

SoundAnalysis analyse_sound_file(QWidget* parent, const QString& fileName) {
    SoundAnalysis outcome;
    const std::string path = to_local_path(fileName);
    // The work holds references to `outcome`, `path` and `fileName`, so this call must not return
    // before the work has ended.
    run_with_progress(parent, QCoreApplication::translate("ondulo::SoundAnalysis", "Анализ звука"),
                      QCoreApplication::translate("ondulo::SoundAnalysis", "Анализ звука «%1»…")
                          .arg(QFileInfo(fileName).fileName()),
                      [&outcome, &path, &fileName](const WorkProgress& progress) {
                          try {
                              const FitInput input = read_fit_input(path);
                              outcome.fit = fit_sound(input, SampleSettings::kRows, progress);
                          } catch (const FitInputError& error) {
                              // This clause stands before the general one because the first that
                              // matches is taken, and only here are the reason and the number at
                              // hand for a precise sentence.
                              outcome.refusal = refusalText(error, fileName);
                          } catch (const std::exception& error) {
                              outcome.refusal =
                                  QCoreApplication::translate("ondulo::SoundAnalysis",
                                                              "Звук %1 не проанализирован: %2")
                                      .arg(QDir::toNativeSeparators(fileName),
                                           QString::fromLocal8Bit(error.what()));
                          }
                      });
    return outcome;
}

QString fit_quality_text(const SoundFit& fit) {
    const QLocale locale = reading_locale();
    // With snrDb 41.23, inputGainDb -3.5 and the noise flag, the line reads «совпадение 41,2 дБ;
    // звук громче полной шкалы, подобран на 3,5 дБ тише; не передаются: шум» where the locale has
    // a decimal comma. Unless the fit is exact, an snrDb of 0, below 0 or NaN replaces the first
    // part, since the test is `!(snrDb > 0)`.
    QString text = fit.exact
                       ? QCoreApplication::translate("ondulo::SoundAnalysis", "совпадение полное")
                       : QCoreApplication::translate("ondulo::SoundAnalysis", "совпадение %1 дБ")
                             .arg(locale.toString(fit.snrDb, 'f', 1));
    // Worse than silence: no fit at all.
    if (!fit.exact && !(fit.snrDb > 0))
        text = QCoreApplication::translate("ondulo::SoundAnalysis",
                                           "ничего из этого звука не передаётся");
    else if (!fit.exact && fit.shortfalls.littleFits)
        text += QCoreApplication::translate("ondulo::SoundAnalysis",
                                            " — передаётся слишком мало звука");
    if (fit.inputGainDb < 0)
        text += QCoreApplication::translate("ondulo::SoundAnalysis",
                                            "; звук громче полной шкалы, подобран на %1 дБ тише")
                    .arg(locale.toString(-fit.inputGainDb, 'f', 1));
    // Collected first, so that the heading appears only when there is something to list, with
    // commas just between the items.
    QStringList lacks;
    if (fit.shortfalls.noise)
        lacks << QCoreApplication::translate("ondulo::SoundAnalysis", "шум");
    if (fit.shortfalls.partialsApart)
        lacks << QCoreApplication::translate("ondulo::SoundAnalysis",
                                             "тоны, затухающие по-разному");
    if (fit.shortfalls.startAboveZero)
        lacks << QCoreApplication::translate("ondulo::SoundAnalysis", "начало не с нуля");
    if (fit.shortfalls.pitchMoving)
        lacks << QCoreApplication::translate("ondulo::SoundAnalysis", "меняющаяся высота тона");
    if (!lacks.isEmpty())
        text += QCoreApplication::translate("ondulo::SoundAnalysis", "; не передаются: ") +
                lacks.join(QStringLiteral(", "));
    return text;
}

bool is_sound_for_analysis(const QString& fileName) {
    static const QStringList kinds{"flac", "ogg", "oga", "opus", "mp3", "aif", "aiff",
                                   "aifc", "au",  "snd", "caf",  "w64", "rf64"};
    // Only the part after the last dot counts, in any letter case: "take.1.FLAC" gives "flac" and
    // passes. A name without a dot gives an empty suffix, which is not listed, and neither is
    // "wav".
    return kinds.contains(QFileInfo(fileName).suffix().toLower());
}

} // namespace ondulo

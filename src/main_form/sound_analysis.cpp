#include "main_form/sound_analysis.h"

#include "qt_path/local_path.h"
#include "synth/analysis/fit_input_file.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace ondulo {

namespace {

constexpr int kSteps = 1000;
constexpr int kPollMs = 50;

QString refusalText(const FitInputError& error, const QString& fileName) {
    const QString name = QDir::toNativeSeparators(fileName);
    const QString value = QString::number(error.value());
    switch (error.reason()) {
    case FitInputError::Reason::Unopened:
        switch (error.value()) {
        case ENOENT:
            return QStringLiteral("Файла %1 нет").arg(name);
        case EISDIR:
            return QStringLiteral("%1 — это папка, а не звук").arg(name);
        case ENODEV:
            return QStringLiteral("%1 — это не файл, а канал или устройство").arg(name);
        default:
            return QStringLiteral("Файл %1 не открывается: %2")
                .arg(name, QString::fromLocal8Bit(std::strerror(static_cast<int>(error.value()))));
        }
    case FitInputError::Reason::NotSound:
        return QStringLiteral("Файл %1 не открыт для анализа: это не звук, или звук в формате, "
                              "который не читается")
            .arg(name);
    case FitInputError::Reason::NoFrames:
        return QStringLiteral("В файле %1 нет звука: в нём ни одного кадра").arg(name);
    case FitInputError::Reason::TooShort:
        return QStringLiteral("Звук %1 слишком короткий для анализа: %2 кадров, а в картинке "
                              "%3 столбец")
            .arg(name, value)
            .arg(kPictureColumns);
    case FitInputError::Reason::TooLong:
        return QStringLiteral("Звук %1 слишком длинный для анализа (кадров: %2), а "
                              "анализируются звуки не длиннее %3 кадров (%4 с при 44100 Гц)")
            .arg(name, value)
            .arg(kLongestFitFrames)
            .arg(kLongestFitFrames / 44100);
    case FitInputError::Reason::NotFinite:
        return QStringLiteral("Звук %1 не открыт для анализа: в кадре %2 отсчёт — не число")
            .arg(name, value);
    case FitInputError::Reason::RateUnheld:
        return QStringLiteral("Звук %1 не открыт для анализа: частоту дискретизации %2 Гц "
                              "нельзя задать в настройках")
            .arg(name, value);
    }
    return {};
}

} // namespace

SoundAnalysis analyse_sound_file(QWidget* parent, const QString& fileName) {
    // What the thread and the window share; the thread is waited for before it goes.
    struct Shared {
        std::atomic<int> done{0};
        std::atomic<bool> stop{false};
        SoundAnalysis outcome;
    };
    auto shared = std::make_shared<Shared>();
    const std::string path = to_local_path(fileName);
    std::unique_ptr<QThread> worker(QThread::create([shared, path, fileName] {
        try {
            const FitInput input = read_fit_input(path);
            shared->outcome.fit = fit_sound(input, SampleSettings::kRows, [&shared](double f) {
                shared->done.store(static_cast<int>(f * kSteps));
                return !shared->stop.load();
            });
        } catch (const FitInputError& error) {
            shared->outcome.refusal = refusalText(error, fileName);
        } catch (const std::exception& error) {
            shared->outcome.refusal =
                QStringLiteral("Звук %1 не проанализирован: %2")
                    .arg(QDir::toNativeSeparators(fileName), QString::fromLocal8Bit(error.what()));
        }
    }));
    QProgressDialog progress(
        QStringLiteral("Анализ звука «%1»…").arg(QFileInfo(fileName).fileName()),
        QStringLiteral("Отмена"), 0, kSteps, parent);
    progress.setWindowTitle(QStringLiteral("Анализ звука"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &progress,
                     [&progress, shared] { progress.setValue(shared->done.load()); });
    QObject::connect(&progress, &QProgressDialog::canceled, &progress,
                     [shared] { shared->stop.store(true); });
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    poll.start(kPollMs);
    loop.exec();
    worker->wait();
    return shared->outcome;
}

QString fit_quality_text(const SoundFit& fit) {
    const QLocale russian(QLocale::Russian);
    QString text =
        fit.exact ? QStringLiteral("совпадение полное")
                  : QStringLiteral("совпадение %1 дБ").arg(russian.toString(fit.snrDb, 'f', 1));
    // Worse than silence: no fit at all.
    if (!fit.exact && !(fit.snrDb > 0))
        text = QStringLiteral("ничего из этого звука не передаётся");
    else if (!fit.exact && fit.shortfalls.littleFits)
        text += QStringLiteral(" — передаётся слишком мало звука");
    if (fit.inputGainDb < 0)
        text += QStringLiteral("; звук громче полной шкалы, подобран на %1 дБ тише")
                    .arg(russian.toString(-fit.inputGainDb, 'f', 1));
    QStringList lacks;
    if (fit.shortfalls.noise)
        lacks << QStringLiteral("шум");
    if (fit.shortfalls.partialsApart)
        lacks << QStringLiteral("тоны, затухающие по-разному");
    if (fit.shortfalls.startAboveZero)
        lacks << QStringLiteral("начало не с нуля");
    if (fit.shortfalls.pitchMoving)
        lacks << QStringLiteral("меняющаяся высота тона");
    if (!lacks.isEmpty())
        text += QStringLiteral("; не передаются: ") + lacks.join(QStringLiteral(", "));
    return text;
}

bool is_sound_for_analysis(const QString& fileName) {
    static const QStringList kinds{"flac", "ogg", "oga", "opus", "mp3", "aif", "aiff",
                                   "aifc", "au",  "snd", "caf",  "w64", "rf64"};
    return kinds.contains(QFileInfo(fileName).suffix().toLower());
}

} // namespace ondulo

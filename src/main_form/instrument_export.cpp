/*
 * Plans the sound before asking for a file, so a sound that cannot be planned is refused without a
 * dialog. The chosen name's extension is checked next, and then the synthesis and the writing run
 * as background work with progress. That work fills locals of the click handler: the sample goes
 * into the instrument, a failure into an exception pointer that is looked at once the work has
 * ended.
 */
#include "main_form/instrument_export.h"

#include "document/sound_document.h"
#include "export/instrument_file.h"
#include "main_form/background_work.h"
#include "main_form/guarded.h"
#include "main_form/user_dialogs.h"
#include "preview/preview_form.h"
#include "qt_path/local_path.h"
#include "synth/synthesizer.h"
#include "texts/refusal_text.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <exception>

namespace ondulo {

namespace {

// Thrown out of the synthesis when the user stops it.
struct Stopped {};

} // namespace

InstrumentExport::InstrumentExport(QMenu* saveMenu, SoundDocument& document, UserDialogs& dialogs,
                                   const TPreviewForm& preview, QWidget* window)
    : QObject(window), document_(document), dialogs_(dialogs), preview_(preview), window_(window) {
    saveMenu->addSeparator();
    action_ = saveMenu->addAction(tr("Экспорт инструмента…"));
    action_->setObjectName(QStringLiteral("ExportInstrument"));
    action_->setToolTip(tr("Звук как инструмент сэмплера: SoundFont 2 или SFZ"));
    connect(action_, &QAction::triggered, this, &InstrumentExport::exportClick);
}

void InstrumentExport::exportClick() {
    PlanRefusal refusal{};
    const auto plan = plan_sound(document_.settings(), &refusal);
    if (!plan) {
        dialogs_.messageBox(refusalText(refusal));
        return;
    }
    const QString picture = document_.pictureName();
    const QString stem = picture.isEmpty() ? tr("звук") : QFileInfo(picture).completeBaseName();
    // Offered beside the picture, under its name.
    if (!picture.isEmpty()) {
        // For `a/tone.bmp` the suffix has 3 characters, so 4 go with its dot and `a/tone.sf2` is
        // offered; a name without a suffix is kept whole.
        const qsizetype suffix = QFileInfo(picture).suffix().size();
        ExportDialog.fileName =
            picture.left(picture.size() - (suffix > 0 ? suffix + 1 : 0)) + QStringLiteral(".sf2");
    } else if (ExportDialog.fileName.isEmpty()) {
        // With no picture, a name already held by the dialog stays; just an empty one is filled
        // from the stem.
        ExportDialog.fileName = stem + QStringLiteral(".sf2");
    }
    if (!dialogs_.execute(window_, ExportDialog))
        return;
    const QString target = ExportDialog.fileName;
    const std::string path = to_local_path(target);
    // The dialog's filter does not bind a typed name, so the format is checked here, before any
    // synthesis is spent on it.
    if (!instrument_format(path)) {
        dialogs_.messageBox(tr("Инструмент сохраняется в файл SoundFont 2 (.sf2) или "
                               "SFZ (.sfz), а не в %1")
                                .arg(QFileInfo(target).fileName()));
        return;
    }

    // What the thread works from: copies, as the window goes on meanwhile.
    const SampleSettings settings = document_.settings();
    const EnvelopeNodes nodes = document_.nodes();
    // The root key and the repeats are read from the preview now, before the work starts; the
    // empty sample is filled in by it.
    InstrumentSound sound{stem.toStdString(), {}, preview_.rootKey(), preview_.repeats()};
    std::exception_ptr failure;
    run_with_progress(window_, tr("Экспорт инструмента"),
                      tr("Инструмент «%1»…").arg(QFileInfo(target).fileName()),
                      [&](const WorkProgress& progress) {
                          try {
                              sound.sound = SampleBuffer::capture(
                                  Synthesizer(settings, *plan, nodes), [&progress](int node) {
                                      // The node over the picture's columns is the share done. A
                                      // false answer asks to stop, and throwing is the way out of
                                      // the capture; `Stopped` does not derive from
                                      // `std::exception`, so it is never taken for a failure.
                                      if (!progress(double(node) / kPictureColumns))
                                          throw Stopped{};
                                  });
                              write_instrument(path, {std::move(sound)}, false);
                          } catch (const Stopped&) {
                              // Stopped by the user: nothing written, nothing to tell.
                          } catch (const std::exception&) {
                              // Kept rather than thrown on, as the error box belongs to the
                              // window's thread.
                              failure = std::current_exception();
                          }
                      });
    if (failure)
        guarded(dialogs_, window_, [&failure] { std::rethrow_exception(failure); });
}

} // namespace ondulo

#pragma once

#include "main_form/file_dialog.h"

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;
class TPreviewForm;

namespace ondulo {

class SoundDocument;
class UserDialogs;

/// «Экспорт инструмента…» in the «Сохранить» menu: the sound the document makes now, written as
/// a sampler instrument, SoundFont 2 (.sf2) or SFZ (.sfz, its sample in `samples` beside it),
/// that plays its own frequencies at the preview's MIDI note and loops while a key is held as
/// the preview's «Повтор» says. The synthesis runs on a thread of its own, with progress.
class InstrumentExport : public QObject {
    Q_OBJECT
public:
    InstrumentExport(QMenu* saveMenu, SoundDocument& document, UserDialogs& dialogs,
                     const TPreviewForm& preview, QWidget* window);

    QAction* action() const { return action_; }
    void exportClick();

    FileDialog ExportDialog{QStringLiteral("ExportInstrumentDialog"),
                            FileDialog::Kind::Save,
                            QString::fromUtf8(QT_TRANSLATE_NOOP(
                                "ondulo::FileDialog", "Инструмент сэмплера (*.sf2 *.sfz)")),
                            QStringLiteral("sf2"),
                            false,
                            true,
                            true,
                            {}};

private:
    SoundDocument& document_;
    UserDialogs& dialogs_;
    const TPreviewForm& preview_;
    QWidget* window_;
    QAction* action_;
};

} // namespace ondulo

/*
 * Lets the user drag the WAV file out of the window by a label. The event filter turns a left
 * press and a long enough move into startDrag, which runs the synthesis first when soundCurrent
 * finds the sound missing or stale, and then offers the file as a URI. Staleness is judged by
 * `edited_`, which signals keep up to date, and by the files' write times.
 */
#include "main_form/sound_drag.h"

#include "document/sound_document.h"
#include "main_form/file_names.h"
#include "main_form/synthesis_runner.h"
#include "qt_path/local_path.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <filesystem>

namespace ondulo {

namespace {

// When `path` was last written; nothing when it is not there.
std::optional<std::filesystem::file_time_type> writtenAt(const QString& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(to_local_path(path), error);
    return error ? std::nullopt : std::optional(time);
}

} // namespace

SoundDrag::SoundDrag(QLabel* handle, SoundDocument& document, SynthesisRunner& synthesis)
    : QObject(handle), handle_(handle), document_(document), synthesis_(synthesis) {
    handle_->installEventFilter(this);
    handle_->setCursor(Qt::OpenHandCursor);
    connect(&document_, &SoundDocument::changed, this, [this](const DocumentChange& change) {
        if (change.settings || change.picture)
            edited_ = true;
    });
    connect(&synthesis_, &SynthesisRunner::written, this, [this] { edited_ = false; });
}

bool SoundDrag::soundCurrent() const {
    const QString picture = document_.pictureName();
    const auto sound = writtenAt(sound_file_of(picture));
    if (edited_ || !sound)
        return false;
    // A source newer than the sound makes it stale; one that is missing does not count, and equal
    // times pass.
    for (const QString& source : {picture, document_.settingsName()})
        if (const auto at = writtenAt(source); at && *at > *sound)
            return false;
    return true;
}

QByteArray SoundDrag::uriList(const QString& path) {
    const std::string bytes = to_local_path(path);
    return "file://" +
           QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/") +
           "\r\n";
}

bool SoundDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched != handle_)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        pressed_ = mouse->button() == Qt::LeftButton;
        pressedAt_ = mouse->position().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        pressed_ = false;
    } else if (event->type() == QEvent::MouseMove && pressed_) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if ((mouse->position().toPoint() - pressedAt_).manhattanLength() >=
            QApplication::startDragDistance()) {
            // Cleared before the drag, whose exec runs an event loop of its own: the label may not
            // see the release, and a later move would then start a second drag.
            pressed_ = false;
            startDrag();
            return true;
        }
    }
    return false;
}

void SoundDrag::startDrag() {
    // Only a picture with a name has a sound beside it; Start tells what is missing.
    if (extension_of_name(document_.pictureName()) != ".bmp" || !soundCurrent())
        synthesis_.StartClick();
    // Asked again, since Start can end without a new sound.
    if (!soundCurrent())
        return;
    // The drag takes ownership of the data, and Qt deletes the drag itself afterwards.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), uriList(sound_file_of(document_.pictureName())));
    auto* drag = new QDrag(handle_);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

} // namespace ondulo

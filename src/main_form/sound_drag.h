#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QLabel;
class QWidget;

namespace ondulo {

class SoundDocument;
class SynthesisRunner;

/// The sound dragged out of the window: from the picture's file name onto a file manager or a
/// sequencer, as the WAV file beside the picture (a `text/uri-list` of it). A sound not yet
/// written, or older than what the window or the files of its picture and settings hold, is
/// synthesised first, as «Старт» does.
class SoundDrag : public QObject {
    Q_OBJECT
public:
    SoundDrag(QLabel* handle, SoundDocument& document, SynthesisRunner& synthesis);

    /// Whether the sound file beside the picture is what Start would write now.
    bool soundCurrent() const;
    /// The `text/uri-list` of `path` (a name in the system's bytes): its bytes, percent-encoded.
    static QByteArray uriList(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startDrag();

    QLabel* handle_;
    SoundDocument& document_;
    SynthesisRunner& synthesis_;
    QPoint pressedAt_;
    bool pressed_ = false;
    bool edited_ = true; ///< the document changed since the sound was last written
};

} // namespace ondulo

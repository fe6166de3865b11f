#pragma once

#include <QObject>
#include <QPoint>

namespace Ui {
class TF1;
}

class QWidget;

namespace ondulo {

struct DocumentChange;
class SoundDocument;

/// The envelope editor: strokes of the left button draw on the picture, of the right button
/// erase; «Очистить» wipes it; Ctrl+Z and Ctrl+Y (Ctrl+Shift+Z) take a step back and forth
/// wherever the focus is. What it changes it changes through the document; it shows the
/// document's picture.
class EnvelopeEditor : public QObject {
    Q_OBJECT
public:
    EnvelopeEditor(Ui::TF1& ui, SoundDocument& document, QWidget* window);

    /// True while a stroke that began with a left or right press on the picture goes on.
    bool drawingActive() const { return DrawingActive; }

    void BMP_sampleMouseDown(Qt::MouseButton button, int X, int Y);
    void BMP_sampleMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int X,
                             int Y);
    void BMP_sampleMouseUp();
    void ClearButtonClick();
    /// Takes the last change of the picture back (Ctrl+Z), or does it again (Ctrl+Y,
    /// Ctrl+Shift+Z). A change is a stroke of either button, a clear or a new sound.
    void undoPicture();
    void redoPicture();

signals:
    /// An undo or redo brought back other settings or names with the picture.
    void wholeSoundChanged();

private:
    void follow(const DocumentChange& change);

    Ui::TF1& ui_;
    SoundDocument& document_;
    bool DrawingActive = false;
};

} // namespace ondulo

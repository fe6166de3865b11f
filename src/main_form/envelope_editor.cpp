/*
 * Turns mouse and key input on the picture into calls on the document, and repaints when the
 * document reports a changed picture. A stroke runs from press through moves to release, with
 * `DrawingActive` as the one state kept here between them. Moves and releases arrive both from the
 * picture and from the window-wide input, and go through the same handlers.
 */
#include "main_form/envelope_editor.h"

#include "ui_main_form.h"

#include "document/sound_document.h"
#include "main_form/picture_box.h"
#include "main_form/window_input.h"

namespace ondulo {

EnvelopeEditor::EnvelopeEditor(Ui::TF1& ui, SoundDocument& document, QWidget* window)
    : ui_(ui), document_(document) {
    // The picture is handed over once; after this `follow` asks for nothing more than a repaint.
    ui_.BMP_sample->display(document_.picture());
    connect(&document_, &SoundDocument::changed, this, &EnvelopeEditor::follow);

    connect(
        ui_.BMP_sample, &PictureBox::mousePressed, this,
        [this](Qt::MouseButton button, QPoint at) { BMP_sampleMouseDown(button, at.x(), at.y()); });
    connect(ui_.BMP_sample, &PictureBox::mouseMoved, this,
            [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint at) {
                BMP_sampleMouseMove(buttons, modifiers, at.x(), at.y());
            });
    connect(ui_.BMP_sample, &PictureBox::mouseReleased, this, &EnvelopeEditor::BMP_sampleMouseUp);
    // `click` does nothing while the button is disabled, so Enter obeys the same condition as the
    // mouse.
    connect(ui_.BMP_sample, &PictureBox::enterPressed, ui_.Start, &QPushButton::click);
    connect(ui_.ClearButton, &QPushButton::clicked, this, &EnvelopeEditor::ClearButtonClick);

    // Menu shortcuts first, the picture's keys anywhere, its strokes across other controls.
    new WindowInput(
        window, ui_.BMP_sample,
        {.undo = [this] { undoPicture(); },
         .redo = [this] { redoPicture(); },
         .move = [this](Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                        QPoint at) { BMP_sampleMouseMove(buttons, modifiers, at.x(), at.y()); },
         .release = [this] { BMP_sampleMouseUp(); }});
}

void EnvelopeEditor::follow(const DocumentChange& change) {
    if (change.picture)
        ui_.BMP_sample->update();
}

void EnvelopeEditor::BMP_sampleMouseDown(Qt::MouseButton button, int X, int Y) {
    // A stroke, paused or not, is one step to undo: from this press to the release.
    if (button == Qt::LeftButton) {
        DrawingActive = true;
        document_.beginStroke(SoundDocument::Pen::Draw, {X, Y});
    } else if (button == Qt::RightButton) {
        DrawingActive = true;
        document_.beginStroke(SoundDocument::Pen::Erase, {X, Y});
    }
}

void EnvelopeEditor::BMP_sampleMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                         int X, int Y) {
    // The state is compared as a whole: a modifier key or a second button pauses the stroke.
    const bool plain =
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    // Without a press that began on the picture, a move with a button held draws nothing.
    if (!DrawingActive || !plain)
        return;
    // With both buttons down neither comparison holds, so nothing is drawn; `DrawingActive` stays
    // set, and the stroke goes on once a single button is left, with that button's pen.
    if (buttons == Qt::LeftButton)
        document_.strokeTo(SoundDocument::Pen::Draw, {X, Y});
    else if (buttons == Qt::RightButton)
        document_.strokeTo(SoundDocument::Pen::Erase, {X, Y});
}

// Does not ask which button was released or whether a stroke had begun, so `endStroke` is also
// called without one.
void EnvelopeEditor::BMP_sampleMouseUp() {
    DrawingActive = false;
    document_.endStroke();
}

void EnvelopeEditor::ClearButtonClick() {
    document_.clear();
}

// The signal goes out just when `undo` returns true; repainting is left to `follow`, here and in
// `redoPicture`.
void EnvelopeEditor::undoPicture() {
    if (document_.undo())
        emit wholeSoundChanged();
}

void EnvelopeEditor::redoPicture() {
    if (document_.redo())
        emit wholeSoundChanged();
}

} // namespace ondulo

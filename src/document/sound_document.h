#pragma once

#include "picture/picture_history.h"
#include "settings/sample_settings.h"
#include "synth/envelope_nodes.h"

#include <QObject>
#include <cstdint>

namespace ondulo {

class Canvas;

/// What a sound is made of, as the main window edits it: the settings, the picture (drawn on
/// the window's canvas) with its history. The window's handlers change it and say so
/// (`edited`, `strokeBegan`); `changed` then follows once, when the turn of the event loop
/// that changed it ends, and only when something a sound depends on did change. The live
/// preview follows it, and so will whatever else changes a sound.
class SoundDocument : public QObject {
    Q_OBJECT
public:
    SampleSettings settings;
    PictureHistory history;

    /// The picture: the canvas of the window's picture box, which outlives the document's use.
    void setPicture(const Canvas* canvas) { picture_ = canvas; }
    /// The envelope nodes of the picture at the settings' bits.
    EnvelopeNodes nodes() const;

    /// The settings or the picture may have changed.
    void edited();
    /// A stroke began on the picture at `column`.
    void strokeBegan(int column);

signals:
    /// Something a sound depends on changed; `stroke` when a stroke began since the last
    /// time, at `column`.
    void changed(bool stroke, int column);

private:
    void announce();
    /// A hash of everything a sound depends on.
    std::uint64_t digest() const;

    const Canvas* picture_ = nullptr;
    bool scheduled_ = false;
    bool stroke_ = false;
    int strokeColumn_ = 0;
    std::uint64_t announced_ = 0;
};

} // namespace ondulo

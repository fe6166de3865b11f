#pragma once

#include "picture/canvas.h"
#include "settings/sample_settings.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstddef>
#include <deque>
#include <optional>

namespace ondulo {

/// What a step that changes the sound as a whole carries beside its pixels: the settings, and
/// what the window names the sound by (its picture and settings files, the line that says how
/// near a fit came and the file it fitted), so that undo takes every one of them back.
struct WholeSound {
    SampleSettings settings;
    QString pictureName;
    QString settingsName;
    QString fitLine;
    QString fitSource;
    bool operator==(const WholeSound&) const = default;
};

/// Undo and redo for the envelope picture. A step is whatever changed between `begin()` and
/// `end()` (a stroke, a clear): only the smallest rectangle holding the changed pixels is kept,
/// before and after, compressed, so a long history of a large picture stays small.
class PictureHistory {
public:
    /// Keeps at most `limit` steps; the oldest goes first.
    explicit PictureHistory(std::size_t limit = 100) : limit_(limit) {}

    /// A step starts on `canvas` as it stands now, and on `sound` when given (a step that
    /// changes the sound as a whole). A step still open is ended first.
    void begin(const Canvas& canvas, const WholeSound* sound = nullptr);
    /// The open step ends with `canvas` (and `sound`) as they stand; a step that changed
    /// nothing is dropped. A new step clears what could be redone.
    void end(const Canvas& canvas, const WholeSound* sound = nullptr);
    bool isOpen() const { return open_.has_value(); }

    /// Takes the last step back on `canvas`, and on `sound` when the step changed it; false
    /// when there is none.
    bool undo(Canvas& canvas, WholeSound& sound);
    /// Does the last undone step again on `canvas` (and `sound`); false when there is none.
    bool redo(Canvas& canvas, WholeSound& sound);

    /// Forgets every step, as when another picture is opened.
    void clear();
    std::size_t undoCount() const { return done_.size(); }
    std::size_t redoCount() const { return undone_.size(); }
    /// The bytes the kept steps take.
    std::size_t memoryUsed() const;

private:
    struct Step {
        QRect area;
        QByteArray before;                     ///< compressed pixels of `area` before the step
        QByteArray after;                      ///< and after it
        std::optional<WholeSound> soundBefore; ///< when the step changed it
        std::optional<WholeSound> soundAfter;
    };

    /// Moves the last step of `from` to `to`, putting its `pixels` back on `canvas`.
    bool replay(Canvas& canvas, WholeSound& sound, std::deque<Step>& from, std::deque<Step>& to,
                QByteArray Step::*pixels, std::optional<WholeSound> Step::*soundThen);
    static QByteArray pack(const QImage& image, const QRect& area);
    static void unpack(Canvas& canvas, const QRect& area, const QByteArray& packed);

    std::size_t limit_;
    std::optional<QImage> open_;
    std::optional<WholeSound> openSound_;
    std::deque<Step> done_;
    std::deque<Step> undone_;
};

} // namespace ondulo

#pragma once

#include "picture/canvas.h"
#include "settings/sample_settings.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <cstddef>
#include <deque>
#include <optional>

namespace ondulo {

/// Undo and redo for the envelope picture. A step is whatever changed between `begin()` and
/// `end()` (a stroke, a clear): only the smallest rectangle holding the changed pixels is kept,
/// before and after, compressed, so a long history of a large picture stays small.
class PictureHistory {
public:
    /// Keeps at most `limit` steps; the oldest goes first.
    explicit PictureHistory(std::size_t limit = 100) : limit_(limit) {}

    /// A step starts on `canvas` as it stands now, and on `settings` when given (a step that
    /// changes the sound as a whole). A step still open is ended first.
    void begin(const Canvas& canvas, const SampleSettings* settings = nullptr);
    /// The open step ends with `canvas` (and `settings`) as they stand; a step that changed
    /// nothing is dropped. A new step clears what could be redone.
    void end(const Canvas& canvas, const SampleSettings* settings = nullptr);
    bool isOpen() const { return open_.has_value(); }

    /// Takes the last step back on `canvas`, and on `settings` when the step changed them;
    /// false when there is none.
    bool undo(Canvas& canvas, SampleSettings& settings);
    /// Does the last undone step again on `canvas` (and `settings`); false when there is none.
    bool redo(Canvas& canvas, SampleSettings& settings);

    /// Forgets every step, as when another picture is opened.
    void clear();
    std::size_t undoCount() const { return done_.size(); }
    std::size_t redoCount() const { return undone_.size(); }
    /// The bytes the kept steps take.
    std::size_t memoryUsed() const;

private:
    struct Step {
        QRect area;
        QByteArray before; ///< compressed pixels of `area` before the step
        QByteArray after;  ///< and after it
        std::optional<SampleSettings> settingsBefore; ///< when the step changed them
        std::optional<SampleSettings> settingsAfter;
    };

    /// Moves the last step of `from` to `to`, putting its `pixels` back on `canvas`.
    bool replay(Canvas& canvas, SampleSettings& settings, std::deque<Step>& from,
                std::deque<Step>& to, QByteArray Step::*pixels,
                std::optional<SampleSettings> Step::*settingsThen);
    static QByteArray pack(const QImage& image, const QRect& area);
    static void unpack(Canvas& canvas, const QRect& area, const QByteArray& packed);

    std::size_t limit_;
    std::optional<QImage> open_;
    std::optional<SampleSettings> openSettings_;
    std::deque<Step> done_;
    std::deque<Step> undone_;
};

} // namespace ondulo

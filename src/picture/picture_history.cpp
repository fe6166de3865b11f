/*
 * Records picture edits as compressed before-and-after rectangles and replays them in either
 * direction. `begin` keeps a copy of the image, and `end` compares it with the canvas to find the
 * changed area and build a step. Undo and redo share `replay`, which moves a step between two
 * stacks and puts one of its two sides back. Sound settings travel with a step when both `begin`
 * and `end` were given them and they differ.
 */
#include "picture/picture_history.h"

#include <algorithm>
#include <cstring>

namespace ondulo {

namespace {

// The smallest rectangle holding every pixel that differs; empty when none does.
QRect changedArea(const QImage& before, const QImage& after) {
    if (before.size() != after.size() || before.format() != after.format())
        return after.rect();
    const auto rowBytes = static_cast<std::size_t>(after.width()) * sizeof(QRgb);
    int left = after.width(), right = -1, top = after.height(), bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        // Most rows of a stroke are untouched: compare them whole first.
        if (std::memcmp(a, b, rowBytes) == 0)
            continue;
        // `memcmp` has found a difference in this row, so both scans meet a differing pixel before
        // running off the row.
        int first = 0;
        while (a[first] == b[first])
            ++first;
        int last = after.width() - 1;
        while (a[last] == b[last])
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

void PictureHistory::begin(const Canvas& canvas, const WholeSound* sound) {
    if (open_)
        end(canvas);
    // QImage shares its pixels until one side is written, so the full copy is made when drawing
    // starts, not here.
    open_ = canvas.image();
    openSound_ = sound != nullptr ? std::optional(*sound) : std::nullopt;
}

void PictureHistory::end(const Canvas& canvas, const WholeSound* sound) {
    if (!open_)
        return;
    const QImage before = *std::exchange(open_, std::nullopt);
    const std::optional<WholeSound> soundBefore = std::exchange(openSound_, std::nullopt);
    const QRect area = changedArea(before, canvas.image());
    const bool soundChanged = sound != nullptr && soundBefore.has_value() && *soundBefore != *sound;
    // Returning before the stacks are touched means a step without effect leaves the redo steps in
    // place.
    if (area.isEmpty() && !soundChanged)
        return;
    Step step{area, {}, {}, {}, {}};
    if (!area.isEmpty()) {
        step.before = pack(before, area);
        step.after = pack(canvas.image(), area);
    }
    if (soundChanged) {
        step.soundBefore = soundBefore;
        step.soundAfter = *sound;
    }
    done_.push_back(std::move(step));
    if (done_.size() > limit_)
        done_.pop_front();
    undone_.clear();
}

bool PictureHistory::undo(Canvas& canvas, WholeSound& sound) {
    return replay(canvas, sound, done_, undone_, &Step::before, &Step::soundBefore);
}

bool PictureHistory::redo(Canvas& canvas, WholeSound& sound) {
    return replay(canvas, sound, undone_, done_, &Step::after, &Step::soundAfter);
}

bool PictureHistory::replay(Canvas& canvas, WholeSound& sound, std::deque<Step>& from,
                            std::deque<Step>& to, QByteArray Step::*pixels,
                            std::optional<WholeSound> Step::*soundThen) {
    // A step still open is closed first. Undo then takes that very step back; for redo, if it
    // changed pixels, closing it has emptied `undone_`, so redo returns false.
    end(canvas);
    if (from.empty())
        return false;
    Step step = std::move(from.back());
    from.pop_back();
    if (!step.area.isEmpty())
        unpack(canvas, step.area, step.*pixels);
    if (step.*soundThen)
        sound = *(step.*soundThen);
    to.push_back(std::move(step));
    return true;
}

void PictureHistory::clear() {
    // The open step is discarded unrecorded, so an `end` that follows does nothing.
    open_.reset();
    openSound_.reset();
    done_.clear();
    undone_.clear();
}

std::size_t PictureHistory::memoryUsed() const {
    // An open step counts as a whole uncompressed image; the sounds held by steps are not counted.
    std::size_t bytes = open_ ? static_cast<std::size_t>(open_->sizeInBytes()) : 0;
    for (const auto* steps : {&done_, &undone_})
        for (const Step& step : *steps)
            bytes += static_cast<std::size_t>(step.before.size() + step.after.size());
    return bytes;
}

// Copying the area gives rows of exactly width * 4 bytes for 32-bit pixels, the stride `unpack`
// relies on: a 10 by 3 area packs 120 bytes.
QByteArray PictureHistory::pack(const QImage& image, const QRect& area) {
    // In the picture's own format: a picture with an alpha channel keeps it (a save writes it).
    const QImage part = image.copy(area);
    // A picture of black and white compresses to a fraction of its pixels.
    return qCompress(part.constBits(), static_cast<int>(part.sizeInBytes()), 1);
}

void PictureHistory::unpack(Canvas& canvas, const QRect& area, const QByteArray& packed) {
    const QByteArray pixels = qUncompress(packed);
    // This QImage refers to the buffer of `pixels` without copying it, so `pixels` must live until
    // the paste is done.
    const QImage part(reinterpret_cast<const uchar*>(pixels.constData()), area.width(),
                      area.height(), area.width() * 4, canvas.image().format());
    canvas.paste(part, area.topLeft());
}

} // namespace ondulo

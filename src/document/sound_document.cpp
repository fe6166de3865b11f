/*
 * Commands write straight into the settings, the canvas and the names and call `touched`, which
 * queues one `announce` on the event loop. `announce` compares digests of the settings and names
 * and the image's cache key with those last told, and emits `changed` only on a difference.
 * Picture edits that can be undone sit between the history's `begin` and `end`. Whole-sound steps
 * also hand over a `WholeSound` before and after, which `replay` gets back on undo or redo and
 * adopts.
 */
#include "document/sound_document.h"

#include "picture/bitmap_file.h"
#include "picture/envelope_drawing.h"
#include "qt_path/local_path.h"
#include "settings/settings_file.h"
#include "synth/explore/sound_explorer.h"

#include <QHash>

namespace ondulo {

namespace {

QImage whitePicture() {
    QImage image(kPictureColumns, kPictureRows, QImage::Format_RGB32);
    image.fill(Canvas::kWhite);
    return image;
}

// One step of an FNV-1a style hash, fed a whole value at a time. The exclusive or comes before the
// multiplication, so the order of the values counts.
void mix(std::uint64_t& hash, std::uint64_t v) {
    hash = (hash ^ v) * 0x100000001B3ull;
}

} // namespace

SoundDocument::SoundDocument(QObject* parent) : QObject(parent), picture_(whitePicture()) {}

EnvelopeNodes SoundDocument::nodes() const {
    return extract_envelope(picture_.blackMask(), settings_.BitsPerSample);
}

// ---------------------------------------------------------------------------------------------
// Settings

void SoundDocument::setSampleRate(std::int32_t hertz) {
    settings_.SampleRate = hertz;
    touched();
}

void SoundDocument::setChannels(std::int32_t channels) {
    settings_.Channels = channels;
    touched();
}

void SoundDocument::setBitsPerSample(std::int32_t bits) {
    settings_.BitsPerSample = bits;
    touched();
}

void SoundDocument::setDuration(std::int32_t seconds) {
    settings_.Duration = seconds;
    touched();
}

void SoundDocument::setHarmonicCount(std::int32_t rows) {
    settings_.HarmonicCount = rows;
    touched();
}

void SoundDocument::setRow(int row, RowField field, std::int32_t value) {
    // A negative row becomes a huge index in the cast, so `at` throws for it as for a row past the
    // end, before a field is written or an announcement queued.
    Harmonic& harmonic = settings_.Harmonics.at(static_cast<std::size_t>(row));
    switch (field) {
    case RowField::Frequency:
        harmonic.Frequency = value;
        break;
    case RowField::Amplitude:
        harmonic.Amplitude = value;
        break;
    case RowField::Phase:
        harmonic.Phase = value;
        break;
    }
    touched();
}

void SoundDocument::setRowEnabled(int row, bool on) {
    settings_.Harmonics.at(static_cast<std::size_t>(row)).Enabled = on ? 1 : 0;
    touched();
}

void SoundDocument::loadSettings(const QString& fileName) {
    // Queued before the read, because the reader may throw with some fields already replaced, and
    // those must still be announced.
    touched();
    LoadSampleSettings(settings_, to_local_path(fileName));
}

void SoundDocument::saveSettings(const QString& fileName) const {
    SaveSampleSettings(settings_, to_local_path(fileName));
}

// ---------------------------------------------------------------------------------------------
// Picture

void SoundDocument::wipe() {
    // Runs from (-1, -1) to (442, 101), past each side of the 441 × 100 area, so the rectangle's
    // edge falls on none of its pixels. The callers see to the history step and the announcement.
    picture_.rectangle(-1, -1, kPictureColumns + 1, kPictureRows + 1);
}

void SoundDocument::drawFirstStart() {
    wipe();
    picture_.moveTo(0, 100);
    picture_.lineTo(220, 0);
    picture_.lineTo(441, 100);
    touched();
}

void SoundDocument::beginStroke(Pen pen, QPoint at) {
    // Opened before the canvas changes, since erasing alters pixels at once and undo needs them as
    // they were.
    history_.begin(picture_);
    stroke_ = true;
    strokeColumn_ = at.x();
    if (pen == Pen::Draw) {
        picture_.setPenColor(Canvas::kBlack);
        picture_.moveTo(at.x(), at.y());
    } else {
        picture_.setPenColor(Canvas::kWhite);
        eraseDisc(at);
    }
    touched();
}

void SoundDocument::strokeTo(Pen pen, QPoint at) {
    if (!history_.isOpen())
        history_.begin(picture_);
    if (pen == Pen::Draw) {
        picture_.setPenColor(Canvas::kBlack);
        picture_.lineTo(at.x(), at.y());
    } else {
        picture_.setPenColor(Canvas::kWhite);
        eraseDisc(at);
    }
    touched();
}

void SoundDocument::endStroke() {
    history_.end(picture_);
}

void SoundDocument::eraseDisc(QPoint at) {
    // At (10, 20) the ellipse's bounds are 6 to 14 across and 16 to 24 down. The caller sets the
    // pen white first.
    picture_.ellipse(at.x() - 4, at.y() - 4, at.x() + 4, at.y() + 4);
}

void SoundDocument::clear() {
    history_.begin(picture_);
    wipe();
    history_.end(picture_);
    touched();
}

void SoundDocument::openPicture(const QString& fileName) {
    touched();
    // `load_bitmap` finishes before `replacePicture` is entered, so when it throws, the picture,
    // its name and the history are untouched.
    replacePicture(load_bitmap(fileName));
    namePicture(fileName);
    history_.clear();
}

void SoundDocument::replacePicture(Bitmap bitmap) {
    picture_ = Canvas(std::move(bitmap));
    touched();
}

void SoundDocument::savePicture(const QString& fileName) const {
    save_bitmap(picture_.image(), fileName, picture_.depth());
}

// ---------------------------------------------------------------------------------------------
// Names

void SoundDocument::namePicture(const QString& fileName) {
    pictureName_ = fileName;
    touched();
}

void SoundDocument::nameSettings(const QString& fileName) {
    settingsName_ = fileName;
    touched();
}

void SoundDocument::nameSound(const QString& fileName) {
    soundName_ = fileName;
    touched();
}

// ---------------------------------------------------------------------------------------------
// Steps of the sound as a whole

WholeSound SoundDocument::whole() const {
    // The sound's file name is left out, so undo and redo never change `soundName_`. A field added
    // here must be added to `adopt` too, or a replay would drop it.
    return {settings_, pictureName_, settingsName_, fitLine_, fitSource_};
}

void SoundDocument::adopt(const WholeSound& sound) {
    settings_ = sound.settings;
    pictureName_ = sound.pictureName;
    settingsName_ = sound.settingsName;
    fitLine_ = sound.fitLine;
    fitSource_ = sound.fitSource;
}

void SoundDocument::replaceWhole(const ExploredSound& sound, bool drawEnvelope,
                                 const std::function<void(WholeSound&)>& rename) {
    const WholeSound before = whole();
    // The step takes `before` here and `after` at `end`; the envelope has to be drawn between the
    // two calls to belong to it.
    history_.begin(picture_, &before);
    if (drawEnvelope)
        draw_envelope(picture_, sound.levels);
    // Starting from a copy keeps the names and fit line that `rename` leaves alone; the document's
    // own fields wait for `adopt`.
    WholeSound after = before;
    after.settings = sound.settings;
    if (rename)
        rename(after);
    history_.end(picture_, &after);
    adopt(after);
    touched();
}

bool SoundDocument::replay(Replay step) {
    touched();
    // `sound` goes in with the present values and comes out with the step's. If it is unchanged
    // the result is false, even when pixels were taken back; `touched` covers those.
    const WholeSound before = whole();
    WholeSound sound = before;
    (history_.*step)(picture_, sound);
    if (sound == before)
        return false;
    adopt(sound);
    return true;
}

bool SoundDocument::undo() {
    return replay(&PictureHistory::undo);
}

bool SoundDocument::redo() {
    return replay(&PictureHistory::redo);
}

// ---------------------------------------------------------------------------------------------
// Saying what changed

void SoundDocument::touched() {
    if (scheduled_)
        return;
    scheduled_ = true;
    // After the commands of this turn have done all they do: one announcement for them all.
    QMetaObject::invokeMethod(this, &SoundDocument::announce, Qt::QueuedConnection);
}

void SoundDocument::announce() {
    // Cleared first, so that a slot of `changed` that edits the document can queue another
    // announcement.
    scheduled_ = false;
    DocumentChange change;
    const std::uint64_t settings = settingsDigest();
    // The picture's key changes with every write to its pixels.
    const qint64 picture = picture_.image().cacheKey();
    const std::uint64_t names = namesDigest();
    // States are compared, not calls: a sample rate going from 44100 to 48000 and back in one turn
    // is not reported.
    change.settings = settings != settingsAnnounced_;
    change.picture = picture != pictureAnnounced_;
    change.names = names != namesAnnounced_;
    // Returns with `stroke_` still set, so a press that only moved the pen is told with the next
    // change.
    if (!change.settings && !change.picture && !change.names)
        return;
    // Remembered before the signal goes out, so edits made by a slot are measured against what it
    // was just told.
    settingsAnnounced_ = settings;
    pictureAnnounced_ = picture;
    namesAnnounced_ = names;
    change.stroke = stroke_;
    change.strokeColumn = strokeColumn_;
    stroke_ = false;
    emit changed(change);
}

std::uint64_t SoundDocument::settingsDigest() const {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    // The unsigned cast prevents sign extension: -1 enters as 0xFFFFFFFF, not as 64 set bits.
    const auto add = [&hash](std::int32_t v) { mix(hash, static_cast<std::uint32_t>(v)); };
    // A setting added to `SampleSettings` must be mixed in below, or changing it alone would go
    // unannounced.
    const SampleSettings& s = settings_;
    for (const std::int32_t v :
         {s.SampleRate, s.HarmonicCount, s.Duration, s.Channels, s.BitsPerSample})
        add(v);
    for (const Harmonic& h : s.Harmonics)
        for (const std::int32_t v : {h.Frequency, h.Amplitude, h.Phase, h.Enabled})
            add(v);
    return hash;
}

std::uint64_t SoundDocument::namesDigest() const {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const QString* name : {&pictureName_, &settingsName_, &soundName_, &fitLine_, &fitSource_})
        mix(hash, qHash(*name));
    return hash;
}

} // namespace ondulo

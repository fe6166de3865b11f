#pragma once

#include "picture/bitmap.h"
#include "picture/canvas.h"
#include "picture/picture_history.h"
#include "settings/sample_settings.h"
#include "settings/settings_ranges.h"
#include "synth/envelope_nodes.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>

namespace ondulo {

struct ExploredSound;

/// What changed in a document since it last said so.
struct DocumentChange {
    bool settings = false; ///< the settings
    bool picture = false;  ///< the picture's pixels
    bool names = false;    ///< a file name, or the line that says how near the last fit came
    bool stroke = false;   ///< a stroke began on the picture, at `strokeColumn`
    int strokeColumn = 0;
};

/// The one owner of what a sound is made of: its settings, its picture (441 × 100 pixels) and
/// the picture's history, the three file names (picture, settings, sound) and what the window
/// shows of the last fit. Its state changes only through the commands below; a command that
/// changes the sound as a whole is one step to undo, carrying the settings and names with the
/// pixels. `changed` follows once, when the turn of the event loop that changed something ends,
/// and says what changed.
///
/// The panel's edits of single settings are no steps to undo, as they never were: only the
/// picture's strokes and clears and whole-sound replacements are.
class SoundDocument : public QObject {
    Q_OBJECT
public:
    enum class Pen { Draw, Erase };
    enum class RowField { Frequency, Amplitude, Phase };

    explicit SoundDocument(QObject* parent = nullptr);

    // What the document holds.
    const SampleSettings& settings() const { return settings_; }
    /// The settings as every consumer beyond Start's own synthesis may rely on them (mutate
    /// and randomise, the fit, the preview, a plugin's controls): each field within its range.
    SampleSettings settingsInRange() const { return within_ranges(settings_); }
    const Canvas& picture() const { return picture_; }
    /// The envelope nodes of the picture at the settings' bits.
    EnvelopeNodes nodes() const;
    const QString& pictureName() const { return pictureName_; }
    const QString& settingsName() const { return settingsName_; }
    const QString& soundName() const { return soundName_; }
    const QString& fitLine() const { return fitLine_; }
    const QString& fitSource() const { return fitSource_; }
    const PictureHistory& history() const { return history_; }

    // The settings, one field at a time, each stored as given.
    void setSampleRate(std::int32_t hertz);
    void setChannels(std::int32_t channels);
    void setBitsPerSample(std::int32_t bits);
    void setDuration(std::int32_t seconds);
    void setHarmonicCount(std::int32_t rows);
    void setRow(int row, RowField field, std::int32_t value);
    void setRowEnabled(int row, bool on);
    /// Reads the settings file `fileName` over the settings; the fields read before a failure
    /// keep their new values. Throws as the settings reader does.
    void loadSettings(const QString& fileName);
    void saveSettings(const QString& fileName) const;

    // The picture.
    /// The envelope of a first start (a Λ over white), no step to undo.
    void drawFirstStart();
    /// A stroke begins at `at`: one step to undo from here to `endStroke`. Drawing moves the pen
    /// there; erasing wipes a disc there.
    void beginStroke(Pen pen, QPoint at);
    /// The stroke goes on to `at`; after an undo or redo in the middle of a stroke, what it
    /// does from here on is a step of its own.
    void strokeTo(Pen pen, QPoint at);
    void endStroke();
    /// Whether a step is open (a stroke between its press and its release).
    bool strokeOpen() const { return history_.isOpen(); }
    /// The picture wiped white: one step to undo.
    void clear();
    /// Loads the picture file `fileName`; once it has loaded, it is the picture, named so, with
    /// a fresh history. Throws as the bitmap reader does, changing nothing.
    void openPicture(const QString& fileName);
    /// The pixels of another picture, no step to undo; the names and history stay.
    void replacePicture(Bitmap bitmap);
    /// Writes the picture in the layout it was loaded with.
    void savePicture(const QString& fileName) const;

    // Names.
    void namePicture(const QString& fileName);
    void nameSettings(const QString& fileName);
    void nameSound(const QString& fileName);

    /// The settings become `sound`'s and, with `drawEnvelope`, the picture its envelope, with the
    /// names and fit line `rename` gives them: one step to undo, which takes the names back with
    /// the picture and settings.
    void replaceWhole(const ExploredSound& sound, bool drawEnvelope,
                      const std::function<void(WholeSound&)>& rename = {});

    /// Take the last step back, or do it again. True when the settings or names changed with
    /// it (the window then shows them again).
    bool undo();
    bool redo();

signals:
    void changed(const ondulo::DocumentChange& change);

private:
    using Replay = bool (PictureHistory::*)(Canvas&, WholeSound&);
    bool replay(Replay step);
    void wipe();
    void eraseDisc(QPoint at);
    /// Something may have changed: `changed` follows when this turn of the event loop ends.
    void touched();
    void announce();
    WholeSound whole() const;
    void adopt(const WholeSound& sound);
    std::uint64_t settingsDigest() const;
    std::uint64_t namesDigest() const;

    SampleSettings settings_;
    Canvas picture_;
    PictureHistory history_;
    QString pictureName_;
    QString settingsName_;
    QString soundName_;
    QString fitLine_;
    QString fitSource_;

    bool scheduled_ = false;
    bool stroke_ = false;
    int strokeColumn_ = 0;
    std::uint64_t settingsAnnounced_ = 0;
    qint64 pictureAnnounced_ = 0;
    std::uint64_t namesAnnounced_ = 0;
};

} // namespace ondulo

#pragma once

#include "audio/audio_device.h"
#include "synth/instrument/instrument_engine.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class PreviewMidi;
class QCheckBox;
class QLabel;
class QPushButton;
class PreviewScope;

namespace ondulo {
class SoundDocument;
struct DocumentChange;
} // namespace ondulo

/// The live preview's window, "Прослушивание": a tool window beside the main one that plays
/// the sound Старт would write, in a loop, and follows every edit as it is made. Its buttons
/// `DirectPlay`, `DirectStop` and `Button1` … `Button14` (the sound transposed over two octaves
/// of a major scale) keep the names of the layout; `Label5` says what the preview is doing in
/// one line, `Label7` shows the time and node under the playhead and the output's latency; a
/// scope shows what is heard, with a peak meter beside it.
class TPreviewForm : public QWidget {
    Q_OBJECT
public:
    /// The semitones of each note key: two octaves of a major scale from the sound as set.
    static constexpr std::array<int, 14> kSemitones = {0,  2,  4,  5,  7,  9,  11,
                                                       12, 14, 16, 17, 19, 21, 23};

    /// A hidden window over `document`, owned by `owner`, playing through `device` (the
    /// computer's sound server when none is given).
    TPreviewForm(ondulo::SoundDocument& document, QWidget* owner,
                 std::unique_ptr<ondulo::AudioDevice> device = {});
    ~TPreviewForm() override;

    /// F5: the sound as set, held until stopped, showing the window; a note key: its note.
    void play(int key = 0);
    /// A note key (0 to 13) pressed and released: a voice starts, and fades out. A key already
    /// held is not pressed again; a key's release followed by its press with the same
    /// `timestamp` (the system's time of a key event, 0 for none) is the keyboard repeating a
    /// held key, and neither is heard.
    void noteOn(int key, quint64 timestamp = 0);
    void noteOff(int key, quint64 timestamp = 0);
    /// Every voice fades out; the stream ends once the fade is heard.
    void stop();
    bool playing() const { return playing_; }
    /// F5: starts when nothing sounds, stops what does.
    void toggle();
    /// The node under the playhead while the preview plays, else 0.
    std::int32_t node() const;
    /// The note key (0 to 13) that `event` presses, in a Latin or a Russian layout, or -1.
    static int noteKey(const QKeyEvent& event);
    /// The note at which the sound plays its own frequencies, and whether a held note loops
    /// it («Повтор»): what an instrument exported from the window takes.
    int rootKey() const;
    bool repeats() const;
    /// Starts listening to the MIDI system: its sources listed and followed, their notes
    /// played. The main window asks once it has painted; until then the list is empty.
    void startInputs();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    /// The voice F5 starts, held until a stop or a note key.
    static constexpr int kLatchedKey = -1;

    class OneWake;
    ondulo::InstrumentEngine& engine() const;
    /// Has the audio side take up what was posted: at once, or at the end of the action.
    void wake();
    /// Shows the window, beside the main one the first time.
    void showBeside();
    /// The sound of the document now, made the one heard; the playhead moved to `seekColumn`'s
    /// first frame when given.
    void follow(const ondulo::DocumentChange& change);
    void makeSound(std::optional<int> seekColumn = std::nullopt);
    /// Hands the newest sound to the engine, or opens a stream of its format for it, which goes
    /// on at `heardNode`.
    void deliver(std::int32_t heardNode, std::optional<std::int64_t> seekFrame = std::nullopt);
    void openStream();
    void closeStream();
    void startVoice(int key);
    void releaseKey(int key);
    /// The releases no press of the same moment took back.
    void finishReleases();
    /// A stream for the notes that came from outside (MIDI), without showing the window.
    void startForOutside();
    void tick();
    void refresh();
    /// "Звучит на 2 полутона выше …": the line while a sound plays.
    QString playingText() const;
    void showScope();
    /// The index in the engine's tap of the frame heard now, and the sound's frame there.
    std::int64_t heardIndex() const;
    std::int64_t heardFrame() const;

    ondulo::SoundDocument& document_;
    std::unique_ptr<ondulo::AudioDevice> device_;
    /// The engine, made when first wanted (`engine()`).
    mutable std::unique_ptr<ondulo::InstrumentEngine> engine_;
    std::unique_ptr<const ondulo::PreviewSound> newest_; ///< made, not yet given to the engine
    ondulo::AudioFormat streamFormat_;                   ///< of the stream open, or being closed
    ondulo::AudioFormat wantedFormat_;                   ///< the newest sound's
    QTimer watch_;                     ///< the scope, the lines, a waited-for server
    QTimer closing_;                   ///< ends the stream once its fade is heard
    QTimer releases_;                  ///< ends the key releases that were not a key's repeat
    std::map<int, quint64> releasing_; ///< note keys let go, by the moment, not yet ended
    QString problem_; ///< why the preview cannot play what was asked, shown until it can
    int semitones_ = 0;
    bool playing_ = false;
    std::set<int> held_;          ///< the keys whose voices sound (kLatchedKey for F5's)
    std::vector<int> silentRows_; ///< rows the newest note transposes to half the rate or above
    bool placed_ = false;         ///< placed beside the main window once; the user's place since
    QPushButton* play_ = nullptr;
    QPushButton* stop_ = nullptr;
    std::array<QPushButton*, 14> keys_{};
    QCheckBox* repeat_ = nullptr;
    QCheckBox* fromEdit_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* where_ = nullptr;
    PreviewScope* scope_ = nullptr;
    QElapsedTimer wrapSeen_; ///< the meter stays red a moment after a sum wrapped or clipped
    /// The lowest row of the newest sound, on which the scope triggers, and its rate.
    double triggerStep_ = 0;
    double triggerPhase_ = 0;
    std::int32_t sampleRate_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t samplesPerNode_ = 0;
    std::int32_t resumeNode_ = 0; ///< where a stream of a new format goes on
    std::int64_t startedAt_ = 0;  ///< the engine's frames written when the last voice started
    int wakeHeld_ = 0;            ///< actions under way whose posts wake once, at their end
    bool wakeWanted_ = false;
    /// The MIDI keyboard; goes first, its threads posting into `engine_`.
    std::unique_ptr<PreviewMidi> midi_;
};

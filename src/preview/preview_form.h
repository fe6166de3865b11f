#pragma once

#include "preview/preview_output.h"
#include "synth/preview/preview_player.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class PreviewScope;

namespace ondulo {

/// What the preview plays, as the main window holds it at the moment it is asked.
struct PreviewSource {
    std::function<SampleSettings()> settings;
    std::function<EnvelopeNodes()> nodes; ///< for the settings' bits
    /// Changes whenever the picture or the settings may have changed.
    std::function<std::uint64_t()> version;
    /// How many strokes have begun on the picture, and the column the last one began at.
    std::function<std::pair<std::uint64_t, int>()> strokes;
};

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

    /// A hidden window over `source`, owned by `owner`, playing through `output` (the
    /// computer's sound server when none is given).
    TPreviewForm(ondulo::PreviewSource source, QWidget* owner,
                 std::unique_ptr<ondulo::PreviewOutput> output = {});
    ~TPreviewForm() override;

    /// Starts the preview at note `key` (0 for the sound as set), showing the window.
    void play(int key = 0);
    void stop();
    bool playing() const { return playing_; }
    /// F5: starts when stopped, stops when playing.
    void toggle();
    /// The node under the playhead while the preview plays, else 0.
    std::int32_t node() const;
    /// The one-line state shown in `Label5`.
    QString status() const;
    /// The note key (0 to 13) that `event` presses, in a Latin or a Russian layout, or -1.
    static int noteKey(const QKeyEvent& event);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Makes the sound of the source's settings and picture the one heard, the playhead moved
    /// to `seekColumn`'s first frame when given.
    void publish(std::optional<int> seekColumn = std::nullopt);
    void startStream();
    void follow();
    void refresh();
    /// "Звучит на 2 полутона выше …": the line while a sound plays.
    QString playingText() const;
    void showScope();
    /// The index in the player's tap of the frame heard now, and the sound's frame there.
    std::int64_t heardIndex() const;
    std::int64_t heardFrame() const;

    ondulo::PreviewSource source_;
    std::unique_ptr<ondulo::PreviewOutput> output_;
    ondulo::PreviewPlayer player_;
    ondulo::PreviewFormat streamFormat_;
    ondulo::PreviewFormat wantedFormat_; ///< the newest sound's, which the stream is asked for
    QTimer watch_;                       ///< follows edits and the playhead
    std::uint64_t version_ = 0;
    std::uint64_t strokes_ = 0;
    QString problem_; ///< why the preview cannot play what was asked, shown until it can
    int semitones_ = 0;
    bool playing_ = false;
    std::vector<int> silentRows_; ///< rows the note transposes to half the rate or above
    bool placed_ = false;         ///< placed beside the main window once; the user's place since
    QPushButton* play_ = nullptr;
    QPushButton* stop_ = nullptr;
    std::array<QPushButton*, 14> keys_{};
    QCheckBox* repeat_ = nullptr;
    QCheckBox* fromEdit_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* where_ = nullptr;
    PreviewScope* scope_ = nullptr;
    QElapsedTimer scopeShown_; ///< the scope is drawn at most every few ticks
    QElapsedTimer wrapSeen_;   ///< the meter stays red a moment after a sum wrapped around
    /// The lowest row of the newest sound, on which the scope triggers, and its rate.
    double triggerStep_ = 0;
    double triggerPhase_ = 0;
    std::int32_t sampleRate_ = 0;
    std::int64_t frames_ = 0;
    double latencyMs_ = 0; ///< the output's latency, read once a tick
};

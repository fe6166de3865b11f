#pragma once

#include "midi/midi_input.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>

class QComboBox;
class QSpinBox;
class QWidget;

namespace ondulo {
class AudioDevice;
class InstrumentEngine;
} // namespace ondulo

/// The preview's MIDI keyboard: Ondulo's MIDI input, whose notes, bends and all-notes-off go
/// from the MIDI threads straight into the engine, each source into a lane of its own and each
/// due a fixed time after it was sent (voices of keys kFirstKey + note on the message's
/// channel, transposed from the note the sound plays at its own frequencies), waking the audio
/// side, or asking the window for a stream when none is open; while none plays, its timer
/// takes what the sources sent up on the window's side, so that nothing piles up. Its list chooses
/// the sources («MIDI: все входы», one, or none) and says when there is no MIDI system; new sources
/// are followed every second.
class PreviewMidi : public QObject, private ondulo::MidiInput::Listener {
    Q_OBJECT
public:
    static constexpr int kFirstKey = 1000;
    static constexpr int kDefaultNote = 60; ///< middle C
    /// How long after it arrives each message is heard, in microseconds: always as long, so
    /// that notes keep the timing they were played with. Longer than the audio side needs to
    /// take a message up and rewrite what the server has buffered (about 7 ms); a message
    /// that could not be heard by then is heard as soon as it can.
    static constexpr std::int64_t kDelayUs = 8000;

    /// Its controls are made as children of `parent`; it must go before `device` and the
    /// engine it is started with.
    PreviewMidi(ondulo::AudioDevice& device, QWidget* parent);
    ~PreviewMidi() override;

    QComboBox* sourceList() const { return sources_; }
    QSpinBox* noteBox() const { return note_; }
    /// Opens the MIDI system (which may take a few milliseconds) and plays its notes into
    /// `engine`; the list then offers its sources, or says there is none. Once.
    void start(ondulo::InstrumentEngine& engine);
    /// The sources connected now.
    std::vector<std::string> connected() const {
        return input_ ? input_->connected() : std::vector<std::string>{};
    }

signals:
    /// A note came while no stream plays.
    void streamWanted();

private:
    void midiAction(int lane, const ondulo::MidiAction& action, std::int64_t atUs) override;
    void poll();
    void follow();

    ondulo::InstrumentEngine* engine_ = nullptr; ///< from `start`
    ondulo::AudioDevice& device_;
    QComboBox* sources_ = nullptr;
    QSpinBox* note_ = nullptr;
    std::atomic<int> baseNote_{kDefaultNote};
    std::atomic<bool> wanted_{false};
    QTimer poll_;
    int ticks_ = 0;
    std::unique_ptr<ondulo::MidiInput> input_; ///< last: its threads end first
};

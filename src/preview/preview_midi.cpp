/*
 * Turns MIDI messages into engine events on the MIDI threads and leaves everything that touches
 * widgets to a timer on the window's side. `midiAction` posts each event, then wakes the device or
 * raises `wanted_`, which `poll` later turns into `streamWanted`. The two sides share the atomics
 * `baseNote_` and `wanted_`. The source list is its own state: `follow` reads the choice from the
 * shown text, applies it and rebuilds the list when the sources change.
 */
#include "preview/preview_midi.h"

#include "audio/audio_device.h"
#include "synth/instrument/instrument_engine.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

constexpr int kPollMs = 30;
// 1000 / 30 gives 33 ticks, so the list is refreshed every 990 ms or so.
constexpr int kFollowTicks = 1000 / kPollMs; ///< sources looked for about every second

// The list's first and last entries, in the language of the moment.
QString allSources() {
    return PreviewMidi::tr("MIDI: все входы");
}

QString noSources() {
    return PreviewMidi::tr("MIDI: выключен");
}

} // namespace

PreviewMidi::PreviewMidi(ondulo::AudioDevice& device, QWidget* parent) : device_(device) {
    sources_ = new QComboBox(parent);
    sources_->setObjectName(QStringLiteral("MidiSources"));
    note_ = new QSpinBox(parent);
    note_->setObjectName(QStringLiteral("MidiNote"));
    note_->setRange(0, 127);
    note_->setValue(kDefaultNote);
    note_->setPrefix(tr("нота "));
    note_->setToolTip(tr("Нота MIDI, на которой звук звучит на своих частотах "
                         "(60 — до первой октавы)"));
    // The MIDI threads must not read a widget, so the box's value is mirrored into an atomic.
    connect(note_, &QSpinBox::valueChanged, this, [this](int note) { baseNote_.store(note); });
}

void PreviewMidi::start(ondulo::InstrumentEngine& engine) {
    if (input_)
        return;
    // Set before the input exists, because its threads call `midiAction`, which uses the engine
    // without a check.
    engine_ = &engine;
    input_ = std::make_unique<ondulo::MidiInput>(static_cast<Listener&>(*this));
    if (input_->system().empty()) {
        sources_->addItem(tr("MIDI: нет системы MIDI"));
        sources_->setEnabled(false);
        note_->setEnabled(false);
        return;
    }
    sources_->addItem(allSources());
    sources_->addItem(noSources());
    // `activated` comes only from the user's choice, so refilling the list in code does not call
    // `follow` again.
    connect(sources_, &QComboBox::activated, this, &PreviewMidi::follow);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &PreviewMidi::poll);
    poll_.start();
    follow();
}

PreviewMidi::~PreviewMidi() {
    // Ends the input while the other members its callbacks use are still alive.
    input_.reset();
}

// On a MIDI thread: nothing here waits.
void PreviewMidi::midiAction(int lane, const ondulo::MidiAction& action, std::int64_t atUs) {
    using Kind = ondulo::MidiAction::Kind;
    using ondulo::InstrumentEvent;
    InstrumentEvent event;
    switch (action.kind) {
    case Kind::NoteOn:
        // With the base note at 60, note 64 becomes key 1064, four semitones up. The release finds
        // its voice by key alone, so moving the base note while a key is held does no harm.
        event = InstrumentEvent::noteOn(kFirstKey + action.note, action.note - baseNote_.load(),
                                        action.velocity);
        break;
    case Kind::NoteOff:
        event = InstrumentEvent::noteOff(kFirstKey + action.note);
        break;
    case Kind::AllOff:
        event = InstrumentEvent::notesOff(kFirstKey, kFirstKey + 127);
        break;
    case Kind::Bend:
        event = InstrumentEvent::bent(static_cast<float>(action.semitones));
        break;
    }
    if (!engine_->postFromOutside(lane, event.onChannel(action.channel).at(atUs + kDelayUs)))
        return;
    // Only a note is worth opening a stream for; a release or a bend alone is not.
    if (device_.running())
        device_.wake();
    else if (action.kind == Kind::NoteOn)
        wanted_.store(true);
}

void PreviewMidi::poll() {
    // With no stream the audio side takes nothing up: the keys held wait for the next one.
    if (!device_.running())
        engine_->settleOutside();
    // The exchange clears the flag, so several notes between two ticks ask for one stream, and
    // none is asked for if one has opened meanwhile.
    if (wanted_.exchange(false) && !device_.running())
        emit streamWanted();
    if (++ticks_ >= kFollowTicks) {
        ticks_ = 0;
        follow();
    }
}

// The sources as chosen, the list as they are now.
void PreviewMidi::follow() {
    const QString chosen = sources_->currentText();
    if (chosen == noSources()) {
        input_->follow(std::string()); // no source has an empty name
    } else if (chosen == allSources()) {
        input_->follow(std::nullopt);
    } else {
        input_->follow(chosen.toStdString());
    }
    QStringList names{allSources()};
    for (const std::string& name : input_->sources())
        names << QString::fromStdString(name);
    // A source chosen and gone (a keyboard unplugged) stays chosen, for when it comes back.
    if (!names.contains(chosen) && chosen != noSources())
        names << chosen;
    names << noSources();
    QStringList shown;
    for (int i = 0; i < sources_->count(); ++i)
        shown << sources_->itemText(i);
    // An unchanged list is left alone, so the widget is not refilled every second.
    if (shown == names)
        return;
    const QSignalBlocker quiet(sources_);
    sources_->clear();
    sources_->addItems(names);
    sources_->setCurrentText(chosen);
}

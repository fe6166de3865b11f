#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ondulo {

/// What a MIDI message asks of the instrument.
struct MidiAction {
    enum class Kind : std::uint8_t { NoteOn, NoteOff, Bend, AllOff };
    Kind kind = Kind::AllOff;
    int note = 0;         ///< NoteOn, NoteOff: 0 to 127
    float velocity = 0;   ///< NoteOn: 0 to 1
    double semitones = 0; ///< Bend: −2 to +2
};

/// Reads a MIDI input's bytes into what a keyboard means by them, on every channel: running
/// status; a note on at velocity 0 is a note off; while the sustain pedal (controller 64) is
/// down, released notes sound on until it comes up; pitch bend over ±2 semitones; all notes
/// off (123) and all sound off (120) end every note, sustained or not. System exclusive and
/// common messages are passed over, real-time bytes inside a message ignored. A message may
/// be split across reads. Nothing is allocated: it may run on a MIDI thread.
class MidiInterpreter {
public:
    static constexpr double kBendRange = 2; ///< semitones either way at full bend

    /// Reads `size` bytes and calls `act(const MidiAction&)` for each action, in order.
    template <typename Act> void read(const std::uint8_t* bytes, std::size_t size, Act&& act) {
        for (std::size_t k = 0; k < size; ++k)
            take(bytes[k], act);
    }
    /// The source is gone (a keyboard unplugged): every note it left sounding ends, and a
    /// bend it left goes back, as if the keys and the wheel had been let go.
    template <typename Act> void lost(Act&& act) {
        for (int n = 0; n < 128; ++n) {
            const auto k = static_cast<std::size_t>(n);
            if (held_[k] || sustained_[k])
                act(MidiAction{MidiAction::Kind::NoteOff, n, 0, 0});
        }
        if (bent_)
            act(MidiAction{MidiAction::Kind::Bend, 0, 0, 0});
        *this = MidiInterpreter();
    }

private:
    template <typename Act> void take(std::uint8_t byte, Act& act);
    template <typename Act> void message(Act& act);
    template <typename Act> void release(int note, Act& act);

    std::uint8_t status_ = 0; ///< the running status; 0 when none, or in a system message
    std::array<std::uint8_t, 2> data_{};
    int count_ = 0;
    bool sustain_ = false;
    bool bent_ = false;
    std::array<bool, 128> held_{};      ///< keys down
    std::array<bool, 128> sustained_{}; ///< released under the pedal, still sounding
};

template <typename Act> void MidiInterpreter::take(std::uint8_t byte, Act& act) {
    if (byte >= 0xF8) // real time: a clock, a start, … may come between any two bytes
        return;
    if (byte & 0x80) {
        // Channel messages set the running status; system ones (sysex, song position, …)
        // clear it, and their data bytes are passed over.
        status_ = byte < 0xF0 ? byte : 0;
        count_ = 0;
        return;
    }
    if (status_ == 0)
        return;
    data_[static_cast<std::size_t>(count_++)] = byte;
    const int type = status_ & 0xF0;
    const int needed = type == 0xC0 || type == 0xD0 ? 1 : 2;
    if (count_ < needed)
        return;
    count_ = 0;
    message(act);
}

template <typename Act> void MidiInterpreter::message(Act& act) {
    const int type = status_ & 0xF0;
    const int note = data_[0];
    const int value = data_[1];
    if (type == 0x90 && value > 0) {
        held_[static_cast<std::size_t>(note)] = true;
        sustained_[static_cast<std::size_t>(note)] = false;
        act(MidiAction{MidiAction::Kind::NoteOn, note, static_cast<float>(value) / 127.0F, 0});
    } else if (type == 0x80 || type == 0x90) {
        held_[static_cast<std::size_t>(note)] = false;
        if (sustain_)
            sustained_[static_cast<std::size_t>(note)] = true;
        else
            act(MidiAction{MidiAction::Kind::NoteOff, note, 0, 0});
    } else if (type == 0xE0) {
        const int bend = (value << 7 | data_[0]) - 8192;
        bent_ = bend != 0;
        act(MidiAction{MidiAction::Kind::Bend, 0, 0, bend * kBendRange / 8192.0});
    } else if (type == 0xB0 && note == 64) {
        sustain_ = value >= 64;
        if (!sustain_)
            for (int n = 0; n < 128; ++n)
                release(n, act);
    } else if (type == 0xB0 && (note == 123 || note == 120)) {
        held_.fill(false);
        sustained_.fill(false);
        act(MidiAction{MidiAction::Kind::AllOff, 0, 0, 0});
    }
}

template <typename Act> void MidiInterpreter::release(int note, Act& act) {
    auto& sustained = sustained_[static_cast<std::size_t>(note)];
    if (!sustained)
        return;
    sustained = false;
    act(MidiAction{MidiAction::Kind::NoteOff, note, 0, 0});
}

} // namespace ondulo

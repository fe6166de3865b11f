#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ondulo {

/// What a MIDI message asks of the instrument.
struct MidiAction {
    enum class Kind : std::uint8_t { NoteOn, NoteOff, Bend, AllOff };
    Kind kind = Kind::AllOff;
    int channel = 0;      ///< 0 to 15
    int note = 0;         ///< NoteOn, NoteOff: 0 to 127
    float velocity = 0;   ///< NoteOn: 0 to 1
    double semitones = 0; ///< Bend: −2 to +2
};

/// Reads a MIDI input's bytes into what a keyboard means by them, each channel apart: running
/// status; a note on at velocity 0 is a note off; while a channel's sustain pedal (controller
/// 64) is down, its released notes sound on until it comes up; pitch bend over ±2 semitones;
/// all notes off (123) and all sound off (120) end every note of the channel, sustained or not.
/// System exclusive and common messages are passed over, real-time bytes inside a message ignored.
/// A message may be split across reads. Nothing is allocated: it may run on a MIDI thread.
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
        for (int c = 0; c < kChannels; ++c) {
            Channel& channel = channels_[static_cast<std::size_t>(c)];
            for (int n = 0; n < 128; ++n) {
                const auto k = static_cast<std::size_t>(n);
                if (channel.held[k] || channel.sustained[k])
                    act(MidiAction{MidiAction::Kind::NoteOff, c, n, 0, 0});
            }
            if (channel.bent)
                act(MidiAction{MidiAction::Kind::Bend, c, 0, 0, 0});
        }
        *this = MidiInterpreter();
    }

private:
    template <typename Act> void take(std::uint8_t byte, Act& act);
    template <typename Act> void message(Act& act);
    template <typename Act> void release(int channel, int note, Act& act);

    static constexpr int kChannels = 16;
    struct Channel {
        bool sustain = false;
        bool bent = false;
        std::array<bool, 128> held{};      ///< keys down
        std::array<bool, 128> sustained{}; ///< released under the pedal, still sounding
    };

    std::uint8_t status_ = 0; ///< the running status; 0 when none, or in a system message
    std::array<std::uint8_t, 2> data_{};
    int count_ = 0;
    std::array<Channel, kChannels> channels_{};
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
    const int c = status_ & 0x0F;
    Channel& channel = channels_[static_cast<std::size_t>(c)];
    const int note = data_[0];
    const int value = data_[1];
    if (type == 0x90 && value > 0) {
        channel.held[static_cast<std::size_t>(note)] = true;
        channel.sustained[static_cast<std::size_t>(note)] = false;
        act(MidiAction{MidiAction::Kind::NoteOn, c, note, static_cast<float>(value) / 127.0F, 0});
    } else if (type == 0x80 || type == 0x90) {
        channel.held[static_cast<std::size_t>(note)] = false;
        if (channel.sustain)
            channel.sustained[static_cast<std::size_t>(note)] = true;
        else
            act(MidiAction{MidiAction::Kind::NoteOff, c, note, 0, 0});
    } else if (type == 0xE0) {
        const int bend = (value << 7 | data_[0]) - 8192;
        channel.bent = bend != 0;
        act(MidiAction{MidiAction::Kind::Bend, c, 0, 0, bend * kBendRange / 8192.0});
    } else if (type == 0xB0 && note == 64) {
        channel.sustain = value >= 64;
        if (!channel.sustain)
            for (int n = 0; n < 128; ++n)
                release(c, n, act);
    } else if (type == 0xB0 && (note == 123 || note == 120)) {
        channel.held.fill(false);
        channel.sustained.fill(false);
        act(MidiAction{MidiAction::Kind::AllOff, c, 0, 0, 0});
    }
}

template <typename Act> void MidiInterpreter::release(int c, int note, Act& act) {
    auto& sustained =
        channels_[static_cast<std::size_t>(c)].sustained[static_cast<std::size_t>(note)];
    if (!sustained)
        return;
    sustained = false;
    act(MidiAction{MidiAction::Kind::NoteOff, c, note, 0, 0});
}

} // namespace ondulo

#pragma once

#include "synth/instrument/midi_interpreter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RtMidiIn;

namespace ondulo {

/// Ondulo's MIDI input: client "Ondulo", port "MIDI in", through RtMidi on the ALSA sequencer
/// or, where a JACK server runs, JACK MIDI. It connects itself to every source (keyboards,
/// other programs' outputs) or to one, and `follow` keeps that true as sources come and go,
/// and as the JACK server does: one that dies ends the notes of every source, and the next
/// server under its name is found and its sources connected.
/// Each source's bytes are read by an interpreter of its own, on the MIDI library's thread
/// for that source, and given to the listener with the source's lane (0 to kMaxSources − 1),
/// which no other thread uses at the same time, and the moment the message was sent (by the
/// library's timestamps, see `MessageTimes`).
class MidiInput {
public:
    static constexpr int kMaxSources = 8;

    class Listener {
    public:
        virtual ~Listener() = default;
        /// On a MIDI thread: must not wait. `atUs`: on the monotonic clock, in microseconds.
        virtual void midiAction(int lane, const MidiAction& action, std::int64_t atUs) = 0;
    };

    explicit MidiInput(Listener& listener);
    ~MidiInput();
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    /// The system in use ("ALSA", "JACK"), empty when no MIDI system answers.
    const std::string& system() const { return system_; }
    /// The sources present, by name.
    std::vector<std::string> sources();
    /// Connects to every source present, or to `only`, and lets go of the others.
    void follow(const std::optional<std::string>& only);
    /// The sources connected now.
    std::vector<std::string> connected() const;

private:
    struct Connection;
    static void received(double sinceLast, std::vector<unsigned char>* message, void* connection);
    void open();
    void watchServer();
    void stopWatching();
    /// Every source is let go, ending its notes; the system is looked for again.
    void letGoOfAll();
    void letGo(Connection& connection);

    Listener& listener_;
    std::string system_;
    int api_ = 0;
    std::unique_ptr<RtMidiIn> probe_; ///< lists the sources
    std::vector<std::unique_ptr<Connection>> connections_;
    /// A client of the JACK server's own, told when the server goes (a jack_client_t).
    void* watch_ = nullptr;
    std::atomic<bool> serverGone_{false};
};

} // namespace ondulo

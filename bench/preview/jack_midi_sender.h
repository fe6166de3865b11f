#pragma once

#include <QProcess>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

/// A JACK server on its dummy backend (no sound card) under a name of its own, set as the
/// process's default, and a client of it with one MIDI output, "ondulo-bench:notes", whose
/// notes go out at the start of the next cycle, stamped with the time that cycle began.
class JackMidiSender {
public:
    using Clock = std::chrono::steady_clock;

    JackMidiSender() = default;
    ~JackMidiSender();
    JackMidiSender(const JackMidiSender&) = delete;
    JackMidiSender& operator=(const JackMidiSender&) = delete;

    /// Starts the server and the client; false, with `error`, when either does not.
    bool start(std::string& error);
    /// Whether something (Ondulo's input) is connected to the output.
    bool connected() const;
    /// Sends a note on (`velocity` > 0) or off; the time its cycle began, or nothing when
    /// the client did not run within 100 ms.
    std::optional<Clock::time_point> send(int note, int velocity);

private:
    static int process(unsigned frames, void* self);

    QProcess server_;
    jack_client_t* client_ = nullptr;
    jack_port_t* port_ = nullptr;
    std::atomic<std::uint32_t> pending_{0}; ///< status, note, velocity; 0 for none
    std::atomic<Clock::rep> sentAt_{0};
};

/*
 * Brings up a JACK server as a child process, opens a client on it and sends single MIDI messages,
 * telling when each went out. The caller's thread and JACK's process thread share two atomics:
 * send() posts a packed message, the callback writes it to the port, stores the time and then
 * clears the message, which is what send() waits for. There is one slot, so messages go one at a
 * time, and only after start() has succeeded.
 */
#include "jack_midi_sender.h"

#include <QElapsedTimer>
#include <QThread>
#include <jack/jack.h>
#include <jack/midiport.h>

namespace {

// A client may not bear its server's name: libjack mixes the two up.
constexpr const char* kServer = "ondulo-bench-server";

} // namespace

JackMidiSender::~JackMidiSender() {
    // The client goes before its server, and deactivating it first ends the callbacks that use
    // this object.
    if (client_ != nullptr) {
        jack_deactivate(client_);
        jack_client_close(client_);
    }
    server_.terminate();
    server_.waitForFinished(3000);
}

bool JackMidiSender::start(std::string& error) {
    // Set for the whole process and its children, so jack_lsp below and JACK clients opened later
    // find this server.
    qputenv("JACK_DEFAULT_SERVER", kServer);
    // Periods of 128 frames at 48 kHz: a cycle every 2.7 ms.
    server_.start("jackd", {"--name", kServer, "-d", "dummy", "-r", "48000", "-p", "128"});
    if (!server_.waitForStarted(3000)) {
        error = "jackd does not start";
        return false;
    }
    // Waited for from outside: a client that failed to open leaves the library's shared
    // state in this process unusable for the clients opened after it.
    QElapsedTimer waited;
    waited.start();
    bool ready = false;
    while (!ready && waited.elapsed() < 5000) {
        QProcess list;
        list.start("jack_lsp", {});
        list.waitForFinished(2000);
        // The backend's ports show that the server answers, not merely that its process runs.
        ready = list.exitCode() == 0 && list.readAllStandardOutput().contains("system:");
        if (!ready)
            QThread::msleep(100);
    }
    jack_status_t status{};
    // Without this option libjack might start a server of its own.
    client_ = jack_client_open("ondulo-bench", JackNoStartServer, &status);
    if (client_ == nullptr) {
        error = "the JACK server does not answer";
        return false;
    }
    port_ = jack_port_register(client_, "notes", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    // Set before activation, as the port is: the callback may run at once and uses both the port
    // and this object.
    jack_set_process_callback(client_, process, this);
    if (port_ == nullptr || jack_activate(client_) != 0) {
        error = "the JACK client does not start";
        return false;
    }
    return true;
}

bool JackMidiSender::connected() const {
    return port_ != nullptr && jack_port_connected(port_) > 0;
}

std::optional<JackMidiSender::Clock::time_point> JackMidiSender::send(int note, int velocity) {
    sentAt_.store(0);
    // Packed as status, note, velocity: note 60 at 100 is 0x903C64. The status is never 0, so 0
    // can mean an empty slot.
    pending_.store((velocity > 0 ? 0x90u : 0x80u) << 16 | static_cast<unsigned>(note) << 8 |
                   static_cast<unsigned>(velocity));
    QElapsedTimer waited;
    waited.start();
    while (pending_.load() != 0 && waited.elapsed() < 100)
        QThread::usleep(100);
    // Takes back a message not sent in time, so it cannot sound later. If the callback took it at
    // the last moment, this reads 0 and the time counts.
    if (pending_.exchange(0) != 0)
        return std::nullopt;
    return Clock::time_point(Clock::duration(sentAt_.load()));
}

// On JACK's process thread, at the start of each cycle.
int JackMidiSender::process(unsigned frames, void* data) {
    auto* self = static_cast<JackMidiSender*>(data);
    void* buffer = jack_port_get_buffer(self->port_, frames);
    // JACK wants the buffer cleared in each cycle, with or without a message to send.
    jack_midi_clear_buffer(buffer);
    const std::uint32_t message = self->pending_.load();
    if (message != 0) {
        const jack_midi_data_t bytes[] = {static_cast<jack_midi_data_t>(message >> 16),
                                          static_cast<jack_midi_data_t>(message >> 8 & 0x7F),
                                          static_cast<jack_midi_data_t>(message & 0x7F)};
        if (jack_midi_event_write(buffer, 0, bytes, sizeof bytes) == 0) {
            // The time goes in before the slot is cleared, since send() reads it as soon as it
            // sees 0. A failed write leaves the message for the next cycle.
            self->sentAt_.store(Clock::now().time_since_epoch().count());
            self->pending_.store(0);
        }
    }
    return 0;
}

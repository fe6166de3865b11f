#include "midi/midi_input.h"

#include "synth/instrument/message_times.h"

#include <RtMidi.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <unistd.h>

#ifdef ONDULO_HAVE_JACK
#include <jack/jack.h>
#endif

namespace ondulo {

namespace {

constexpr const char* kClient = "Ondulo";
constexpr const char* kPort = "MIDI in";

std::int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// RtMidi's warnings (a JACK server not running, …) are not printed: what they mean is shown.
void quiet(RtMidiError::Type, const std::string&, void*) {}

// Whether a JACK server answers, asked without libjack's complaints when none does (which
// would otherwise be printed at every start); they stay unprinted from then on.
bool jackAnswers() {
#ifdef ONDULO_HAVE_JACK
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    jack_status_t status{};
    jack_client_t* client = jack_client_open("Ondulo-probe", JackNoStartServer, &status);
    if (client == nullptr)
        return false;
    jack_client_close(client);
#endif
    return true;
}

} // namespace

struct MidiInput::Connection {
    MidiInput* owner = nullptr;
    std::string name;
    int lane = 0;
    MidiInterpreter interpreter;
    MessageTimes times;
    std::unique_ptr<RtMidiIn> in;
};

MidiInput::MidiInput(Listener& listener) : listener_(listener) {
    open();
}

MidiInput::~MidiInput() {
    // Each input's thread ends with it, before the listener can go.
    connections_.clear();
    stopWatching();
}

void MidiInput::stopWatching() {
#ifdef ONDULO_HAVE_JACK
    if (watch_ != nullptr)
        jack_client_close(static_cast<jack_client_t*>(watch_));
#endif
    watch_ = nullptr;
}

// Where the system is a JACK server: a client of our own whose shutdown says the server went.
void MidiInput::watchServer() {
#ifdef ONDULO_HAVE_JACK
    jack_status_t status{};
    auto* client = jack_client_open("Ondulo-watch", JackNoStartServer, &status);
    if (client == nullptr)
        return;
    jack_on_shutdown(
        client, [](void* self) { static_cast<MidiInput*>(self)->serverGone_.store(true); }, this);
    if (jack_activate(client) != 0) {
        jack_client_close(client);
        return;
    }
    watch_ = client;
#endif
}

void MidiInput::letGo(Connection& connection) {
    // Its thread has ended with its port: the lane is this thread's now.
    connection.in.reset();
    connection.interpreter.lost(
        [this, lane = connection.lane, at = nowUs()](const MidiAction& action) {
            listener_.midiAction(lane, action, at);
        });
}

void MidiInput::letGoOfAll() {
    for (const auto& connection : connections_)
        letGo(*connection);
    connections_.clear();
    probe_.reset();
    stopWatching();
    serverGone_.store(false);
}

// The first system that answers: the ALSA sequencer, else a running JACK server.
void MidiInput::open() {
    std::vector<RtMidi::Api> apis;
    RtMidi::getCompiledApi(apis);
    for (const RtMidi::Api api : apis) {
        if (api != RtMidi::LINUX_ALSA && api != RtMidi::UNIX_JACK)
            continue;
        // Without the sequencer's device there is no ALSA MIDI: not asked, not complained of.
        if (api == RtMidi::LINUX_ALSA && ::access("/dev/snd/seq", R_OK | W_OK) != 0)
            continue;
        if (api == RtMidi::UNIX_JACK && !jackAnswers())
            continue;
        try {
            auto probe = std::make_unique<RtMidiIn>(api, kClient);
            // A JACK client without a server opens without complaint; its virtual port does not.
            bool answers = true;
            probe->setErrorCallback(
                [](RtMidiError::Type type, const std::string&, void* flag) {
                    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING)
                        *static_cast<bool*>(flag) = false;
                },
                &answers);
            if (api == RtMidi::UNIX_JACK) {
                probe->openVirtualPort("probe");
                probe->closePort();
            }
            probe->setErrorCallback(quiet);
            if (!answers)
                continue;
            probe_ = std::move(probe);
            api_ = api;
            system_ = api == RtMidi::LINUX_ALSA ? "ALSA" : "JACK";
            if (api == RtMidi::UNIX_JACK)
                watchServer();
            return;
        } catch (const RtMidiError&) {
        }
    }
}

std::vector<std::string> MidiInput::sources() {
    std::vector<std::string> names;
    if (!probe_)
        return names;
    const unsigned count = probe_->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        std::string name = probe_->getPortName(i);
        // Not our own ports, nor the probe's.
        if (name.rfind(kClient, 0) != 0)
            names.push_back(std::move(name));
    }
    return names;
}

void MidiInput::follow(const std::optional<std::string>& only) {
    // A JACK server gone: its sources' notes end, and the next one is looked for.
    if (serverGone_.load())
        letGoOfAll();
    if (!probe_ && system_ == "JACK")
        open();
    if (!probe_)
        return;
    std::vector<std::string> wanted;
    for (std::string& name : sources())
        if (!only || name == *only)
            wanted.push_back(std::move(name));
    // Sources gone, or no longer wanted, are let go, and the notes they left sounding end.
    std::erase_if(connections_, [this, &wanted](const std::unique_ptr<Connection>& c) {
        if (std::find(wanted.begin(), wanted.end(), c->name) != wanted.end())
            return false;
        letGo(*c);
        return true;
    });
    for (const std::string& name : wanted) {
        const bool have = std::any_of(connections_.begin(), connections_.end(),
                                      [&name](const auto& c) { return c->name == name; });
        if (have || connections_.size() >= static_cast<std::size_t>(kMaxSources))
            continue;
        std::array<bool, kMaxSources> used{};
        for (const auto& c : connections_)
            used[static_cast<std::size_t>(c->lane)] = true;
        auto connection = std::make_unique<Connection>();
        connection->owner = this;
        connection->name = name;
        connection->lane =
            static_cast<int>(std::find(used.begin(), used.end(), false) - used.begin());
        try {
            connection->in = std::make_unique<RtMidiIn>(static_cast<RtMidi::Api>(api_), kClient);
            connection->in->setErrorCallback(quiet);
            const unsigned count = connection->in->getPortCount();
            for (unsigned i = 0; i < count; ++i)
                if (connection->in->getPortName(i) == name) {
                    connection->in->setCallback(received, connection.get());
                    connection->in->ignoreTypes(true, true, true);
                    connection->in->openPort(i, kPort);
                    connections_.push_back(std::move(connection));
                    break;
                }
        } catch (const RtMidiError&) {
            // A source that went in the meantime: tried again on the next call.
        }
    }
}

std::vector<std::string> MidiInput::connected() const {
    std::vector<std::string> names;
    for (const auto& c : connections_)
        names.push_back(c->name);
    return names;
}

// On the source's MIDI thread.
void MidiInput::received(double sinceLast, std::vector<unsigned char>* message, void* data) {
    auto* connection = static_cast<Connection*>(data);
    const std::int64_t at = connection->times.stamp(sinceLast, nowUs());
    connection->interpreter.read(
        message->data(), message->size(), [connection, at](const MidiAction& action) {
            connection->owner->listener_.midiAction(connection->lane, action, at);
        });
}

} // namespace ondulo

// Ondulo as an LV2 instrument: a thin wrapper over PluginInstrument. MIDI in at its frames,
// the sound's rows, duration, «Повтор», note and gain as control ports, a new sound's
// description made on the host's worker thread, the settings kept in the host's state.
#include "plugin/plugin_instrument.h"
#include "settings/settings_file.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/core/lv2_util.h>
#include <lv2/log/log.h>
#include <lv2/log/logger.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

using ondulo::PluginInstrument;
using ondulo::PreviewSound;
using ondulo::SampleSettings;

constexpr const char* kUri = "https://ondulo.example.org/plugins/ondulo";
constexpr const char* kSettingsKey = "https://ondulo.example.org/plugins/ondulo#settings";

// The ports, in the order of ondulo.ttl.
enum Port : std::uint32_t {
    kMidiIn = 0,
    kOutLeft = 1,
    kOutRight = 2,
    kFirstRow = 3, // frequency, level, phase and on of each of the ten rows
    kRows = kFirstRow + 4 * SampleSettings::kRows,
    kDuration,
    kLoop,
    kNote,
    kGain,
    kPortCount
};
constexpr std::uint32_t kFirstControl = kFirstRow;
constexpr std::uint32_t kControls = kPortCount - kFirstControl;

/// What the audio thread asks of the worker.
struct Request {
    enum class Kind : std::uint32_t { Describe, Free };
    Kind kind = Kind::Describe;
    SampleSettings settings;             ///< Describe
    const PreviewSound* sound = nullptr; ///< Free
};

/// The envelope of a first start, as the window draws it: a Λ from the bottom left corner to
/// the top at column 220 and down to the bottom right, each column's level that of the line.
ondulo::EnvelopeNodes first_start_nodes(int bits) {
    ondulo::EnvelopeNodes nodes;
    for (int x = 0; x < ondulo::kPictureColumns; ++x) {
        const int level = x <= 220 ? (x * 200 + 220) / 440 : 100 - ((x - 220) * 200 + 221) / 442;
        nodes.set(x, ondulo::level_node(level, bits));
    }
    return nodes;
}

struct Plugin {
    explicit Plugin(double rate) : instrument(static_cast<std::int32_t>(rate)) {}

    PluginInstrument instrument;
    const LV2_Atom_Sequence* midiIn = nullptr;
    float* out[2] = {};
    std::array<const float*, kControls> controls{};
    std::array<float, kControls> applied{};
    bool applyAll = true;

    LV2_URID_Map* map = nullptr;
    LV2_Worker_Schedule* schedule = nullptr;
    LV2_Log_Logger logger{};
    LV2_URID midiEvent = 0;
    LV2_URID chunk = 0;
    LV2_URID settingsKey = 0;

    /// The settings the sound is made of: the file's (state), with every control applied.
    SampleSettings settings = ondulo::first_start_settings();
    ondulo::EnvelopeNodes nodes8 = first_start_nodes(8);
    ondulo::EnvelopeNodes nodes16 = first_start_nodes(16);
    /// A description made, not yet taken by the engine.
    std::unique_ptr<const PreviewSound> pending;

    float control(std::uint32_t port) const { return *controls[port - kFirstControl]; }
    const ondulo::EnvelopeNodes& nodes() const {
        return settings.BitsPerSample == 8 ? nodes8 : nodes16;
    }
    /// Off the audio thread, while it does not run (instantiating, restoring): the sound made
    /// now, so that the first block already plays it.
    void describeNow();
    void describe();
    void applyControls();
    void offerPending();
};

void Plugin::describeNow() {
    pending = instrument.describe(settings, nodes());
    offerPending();
}

void Plugin::describe() {
    Request request;
    request.settings = settings;
    schedule->schedule_work(schedule->handle, sizeof request, &request);
}

// What changed since the last block: the sound's rows and duration (a new description, on the
// worker), «Повтор», the note, the gain (at once).
void Plugin::applyControls() {
    const SampleSettings before = settings;
    for (std::uint32_t port = kFirstControl; port < kPortCount; ++port) {
        const float value = control(port);
        float& last = applied[port - kFirstControl];
        if (!applyAll && value == last)
            continue;
        last = value;
        const auto whole = static_cast<std::int32_t>(std::lround(value));
        if (port < kRows) {
            const auto row = static_cast<std::size_t>((port - kFirstRow) / 4);
            ondulo::Harmonic& h = settings.Harmonics[row];
            switch ((port - kFirstRow) % 4) {
            case 0:
                h.Frequency = whole;
                break;
            case 1:
                h.Amplitude = whole;
                break;
            case 2:
                h.Phase = whole;
                break;
            default:
                h.Enabled = whole != 0 ? 1 : 0;
                break;
            }
        } else if (port == kRows) {
            settings.HarmonicCount = whole;
        } else if (port == kDuration) {
            settings.Duration = whole;
        } else if (port == kLoop) {
            instrument.setLoop(whole != 0);
        } else if (port == kNote) {
            instrument.setBaseNote(whole);
        } else if (port == kGain) {
            instrument.setGainDb(value);
        }
    }
    applyAll = false;
    if (settings != before)
        describe();
}

void Plugin::offerPending() {
    if (pending)
        instrument.take(pending);
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
    auto* plugin = new (std::nothrow) Plugin(rate);
    if (plugin == nullptr)
        return nullptr;
    LV2_Log_Log* log = nullptr;
    const char* missing =
        lv2_features_query(features, LV2_LOG__log, &log, false, LV2_URID__map, &plugin->map, true,
                           LV2_WORKER__schedule, &plugin->schedule, true, nullptr);
    lv2_log_logger_init(&plugin->logger, plugin->map, log);
    if (missing != nullptr) {
        lv2_log_error(&plugin->logger, "Ondulo: the host does not offer %s\n", missing);
        delete plugin;
        return nullptr;
    }
    plugin->midiEvent = plugin->map->map(plugin->map->handle, LV2_MIDI__MidiEvent);
    plugin->chunk = plugin->map->map(plugin->map->handle, LV2_ATOM__Chunk);
    plugin->settingsKey = plugin->map->map(plugin->map->handle, kSettingsKey);
    plugin->describeNow();
    return plugin;
}

void connect_port(LV2_Handle handle, std::uint32_t port, void* data) {
    auto* plugin = static_cast<Plugin*>(handle);
    if (port == kMidiIn)
        plugin->midiIn = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == kOutLeft || port == kOutRight)
        plugin->out[port - kOutLeft] = static_cast<float*>(data);
    else if (port < kPortCount)
        plugin->controls[port - kFirstControl] = static_cast<const float*>(data);
}

void activate(LV2_Handle handle) {
    static_cast<Plugin*>(handle)->applyAll = true;
}

void run(LV2_Handle handle, std::uint32_t frames) {
    auto* plugin = static_cast<Plugin*>(handle);
    plugin->offerPending();
    plugin->applyControls();
    // Each message at its own frame: the block is rendered up to it, then it is taken.
    std::uint32_t done = 0;
    LV2_ATOM_SEQUENCE_FOREACH(plugin->midiIn, event) {
        if (event->body.type != plugin->midiEvent)
            continue;
        const auto at =
            static_cast<std::uint32_t>(std::clamp<std::int64_t>(event->time.frames, done, frames));
        plugin->instrument.render(plugin->out[0] + done, plugin->out[1] + done, at - done);
        done = at;
        plugin->instrument.midi(static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&event->body)),
                                event->body.size);
    }
    plugin->instrument.render(plugin->out[0] + done, plugin->out[1] + done, frames - done);
}

void cleanup(LV2_Handle handle) {
    delete static_cast<Plugin*>(handle);
}

// The worker: descriptions made and freed off the audio thread.
LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle respondHandle, std::uint32_t size,
                       const void* data) {
    auto* plugin = static_cast<Plugin*>(handle);
    if (size != sizeof(Request))
        return LV2_WORKER_ERR_UNKNOWN;
    Request request;
    std::memcpy(&request, data, sizeof request);
    plugin->instrument.collect();
    if (request.kind == Request::Kind::Free) {
        delete request.sound;
        return LV2_WORKER_SUCCESS;
    }
    const ondulo::EnvelopeNodes& nodes =
        request.settings.BitsPerSample == 8 ? plugin->nodes8 : plugin->nodes16;
    ondulo::PlanRefusal refusal{};
    auto sound = plugin->instrument.describe(request.settings, nodes, &refusal);
    if (!sound) {
        lv2_log_note(&plugin->logger, "Ondulo: no sound can be made of these settings (%d)\n",
                     static_cast<int>(refusal.reason));
        return LV2_WORKER_SUCCESS;
    }
    const PreviewSound* made = sound.release();
    respond(respondHandle, sizeof made, &made);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status work_response(LV2_Handle handle, std::uint32_t size, const void* data) {
    auto* plugin = static_cast<Plugin*>(handle);
    if (size != sizeof(const PreviewSound*))
        return LV2_WORKER_ERR_UNKNOWN;
    const PreviewSound* made = nullptr;
    std::memcpy(&made, data, sizeof made);
    // A description not taken yet gives way to the newer one; the worker frees it.
    if (plugin->pending) {
        Request request;
        request.kind = Request::Kind::Free;
        request.sound = plugin->pending.release();
        plugin->schedule->schedule_work(plugin->schedule->handle, sizeof request, &request);
    }
    plugin->pending.reset(made);
    plugin->offerPending();
    return LV2_WORKER_SUCCESS;
}

// The state: the settings as their file holds them (the controls keep the rest).
LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store,
                      LV2_State_Handle stateHandle, std::uint32_t, const LV2_Feature* const*) {
    auto* plugin = static_cast<Plugin*>(handle);
    const auto bytes = ondulo::encode_settings(plugin->settings);
    return store(stateHandle, plugin->settingsKey, bytes.data(), bytes.size(), plugin->chunk,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle stateHandle, std::uint32_t, const LV2_Feature* const*) {
    auto* plugin = static_cast<Plugin*>(handle);
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* data = retrieve(stateHandle, plugin->settingsKey, &size, &type, &flags);
    // A host's first, empty state leaves the sound as it is.
    if (data == nullptr)
        return LV2_STATE_SUCCESS;
    if (type != plugin->chunk || size != ondulo::kSettingsFileSize) {
        lv2_log_warning(&plugin->logger, "Ondulo: the saved settings are not %zu bytes\n",
                        ondulo::kSettingsFileSize);
        return LV2_STATE_ERR_BAD_TYPE;
    }
    std::array<std::uint8_t, ondulo::kSettingsFileSize> bytes{};
    std::memcpy(bytes.data(), data, bytes.size());
    plugin->settings = ondulo::decode_settings(bytes);
    plugin->describeNow();
    // The controls, restored by the host beside this, apply over it at the next block.
    plugin->applyAll = true;
    return LV2_STATE_SUCCESS;
}

const void* extension_data(const char* uri) {
    static const LV2_Worker_Interface worker = {work, work_response, nullptr};
    static const LV2_State_Interface state = {save, restore};
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &worker;
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {kUri, instantiate, connect_port, activate,
                                    run,  nullptr,     cleanup,      extension_data};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}

/*
 * Runs an LV2 plugin through lilv without any user interface or audio device. The constructor
 * loads the world, instantiates the plugin and connects its control ports; render() then cuts the
 * time into blocks, builds each block's event sequence, runs the plugin and afterwards serves its
 * worker. Controls are shared memory between host and plugin, while paths and worker messages wait
 * in queues until a block takes them. Presets and saved states come back through one callback that
 * sets the controls by symbol.
 */
#include "lv2_host.h"

#ifdef ONDULO_REALTIME_WATCH
#include "realtime_watch.h"
// Put around the calls a real host makes on its audio thread, so that what the plugin does there
// is counted. Without ONDULO_REALTIME_WATCH both macros expand to nothing.
#define WATCH_BEGIN() realtime_watch::begin()
#define WATCH_END() realtime_watch::end()
#else
#define WATCH_BEGIN()
#define WATCH_END()
#endif

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace {

// An owned copy of a worker message, since the plugin's own data need not outlive the call that
// passed it.
struct Work {
    std::vector<std::uint8_t> data;
};

} // namespace

// The feature structs hold pointers to this object and to each other, so it must stay at one
// address; the host keeps it on the heap and never copies or moves it.
struct Lv2Host::Impl {
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    double rate = 0;

    // URIDs: a plain table.
    std::map<std::string, LV2_URID> ids;
    // The URI of a URID is at index id - 1.
    std::vector<std::string> uris;
    LV2_URID_Map map{this, &Impl::mapUri};
    LV2_URID_Unmap unmap{this, &Impl::unmapUri};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
    // The worker: requests run between blocks, their responses before the next.
    LV2_Worker_Schedule schedule{this, &Impl::scheduleWork};
    LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule};
    // LV2 expects the list of features to end with a null pointer.
    const LV2_Feature* features[4] = {&mapFeature, &unmapFeature, &scheduleFeature, nullptr};
    std::deque<Work> requests;
    std::deque<Work> responses;
    const LV2_Worker_Interface* worker = nullptr;

    std::map<std::string, std::uint32_t> controlIndex;
    // One element per port, by port index. The plugin is connected to the addresses of elements,
    // so the vector must not be resized after the constructor.
    std::vector<float> controls;
    std::uint32_t midiPort = 0, leftPort = 0, rightPort = 0;
    std::vector<std::uint8_t> sequence;
    std::vector<std::pair<std::string, std::string>> paths; ///< to set at the next block

    // Numbers start at 1 because LV2 keeps 0 for "no URID". The first URI gets 1, the second 2; a
    // URI seen before fails to insert and gets its old number back.
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) {
        auto* self = static_cast<Impl*>(handle);
        const auto [at, added] =
            self->ids.emplace(uri, static_cast<LV2_URID>(self->uris.size() + 1));
        if (added)
            self->uris.emplace_back(uri);
        return at->second;
    }
    // Gives null for 0 and for numbers never handed out.
    static const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID id) {
        auto* self = static_cast<Impl*>(handle);
        return id >= 1 && id <= self->uris.size() ? self->uris[id - 1].c_str() : nullptr;
    }
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, std::uint32_t size,
                                          const void* data) {
        auto* self = static_cast<Impl*>(handle);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // The host's own queue (a real host's is a ring): not the plugin's doing.
        WATCH_END();
        self->requests.push_back({{bytes, bytes + size}});
        WATCH_BEGIN();
        return LV2_WORKER_SUCCESS;
    }
    // Called by the plugin from within work(), which runWorker makes outside the watch, so the
    // queue may allocate here without switching it off.
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size,
                                     const void* data) {
        auto* self = static_cast<Impl*>(handle);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        self->responses.push_back({{bytes, bytes + size}});
        return LV2_WORKER_SUCCESS;
    }

    /// What the worker thread would do meanwhile, then the responses, as a host gives them
    /// after a block.
    void runWorker() {
        if (worker == nullptr)
            return;
        LV2_Handle handle = lilv_instance_get_handle(instance);
        // Each item is moved out and popped before the plugin is called, so the queue may grow
        // during the call. All requests run before the first response is delivered; a request made
        // from work_response waits for the next runWorker.
        while (!requests.empty()) {
            Work work = std::move(requests.front());
            requests.pop_front();
            worker->work(handle, &Impl::respond, this, static_cast<std::uint32_t>(work.data.size()),
                         work.data.data());
        }
        while (!responses.empty()) {
            Work work = std::move(responses.front());
            responses.pop_front();
            // On the audio thread, as a host calls it.
            WATCH_BEGIN();
            worker->work_response(handle, static_cast<std::uint32_t>(work.data.size()),
                                  work.data.data());
            WATCH_END();
        }
    }
};

// On a missing plugin or a failed instantiation this returns early and leaves `instance_` null,
// which is what ok() reports. The other methods need a live instance.
Lv2Host::Lv2Host(const std::string& lv2Path, const std::string& uri, double rate)
    : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.rate = rate;
    d.world = lilv_world_new();
    LilvNode* path = lilv_new_string(d.world, lv2Path.c_str());
    // Has to be set before lilv_world_load_all, which searches this path for bundles.
    lilv_world_set_option(d.world, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(d.world);
    LilvNode* name = lilv_new_uri(d.world, uri.c_str());
    d.plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(d.world), name);
    lilv_node_free(name);
    if (d.plugin == nullptr)
        return;
    d.instance = lilv_plugin_instantiate(d.plugin, rate, d.features);
    if (d.instance == nullptr)
        return;
    instance_ = d.instance;
    // Null when the plugin offers no worker interface; runWorker then does nothing.
    d.worker = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(d.instance, LV2_WORKER__interface));

    LilvNode* control = lilv_new_uri(d.world, LV2_CORE__ControlPort);
    LilvNode* audio = lilv_new_uri(d.world, LV2_CORE__AudioPort);
    LilvNode* atom = lilv_new_uri(d.world, LV2_ATOM__AtomPort);
    const std::uint32_t ports = lilv_plugin_get_num_ports(d.plugin);
    d.controls.assign(ports, 0.0f);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(d.plugin, nullptr, nullptr, defaults.data());
    // Audio ports are told apart by order alone: the first becomes the left output, the next the
    // right.
    bool firstAudio = true;
    for (std::uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(d.plugin, i);
        const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(d.plugin, port));
        if (lilv_port_is_a(d.plugin, port, control)) {
            d.controlIndex[symbol] = i;
            d.controls[i] = defaults[i];
            lilv_instance_connect_port(d.instance, i, &d.controls[i]);
        } else if (lilv_port_is_a(d.plugin, port, audio)) {
            (firstAudio ? d.leftPort : d.rightPort) = i;
            firstAudio = false;
        } else if (lilv_port_is_a(d.plugin, port, atom)) {
            d.midiPort = i;
        }
    }
    lilv_node_free(control);
    lilv_node_free(audio);
    lilv_node_free(atom);
    // All events of one block, paths included, must fit into these 64 KiB.
    d.sequence.assign(65536, 0);
    // Audio and event ports are still unconnected here; render() connects them before each run.
    lilv_instance_activate(d.instance);
}

// The instance goes before the world, which owns the plugin description it was made from.
Lv2Host::~Lv2Host() {
    if (impl_->instance != nullptr) {
        lilv_instance_deactivate(impl_->instance);
        lilv_instance_free(impl_->instance);
    }
    lilv_world_free(impl_->world);
}

// Writes straight into the memory the control port is connected to, so the plugin sees it at its
// next run. An unknown symbol throws std::out_of_range.
void Lv2Host::set(const std::string& symbol, float value) {
    impl_->controls.at(impl_->controlIndex.at(symbol)) = value;
}

float Lv2Host::get(const std::string& symbol) const {
    return impl_->controls.at(impl_->controlIndex.at(symbol));
}

std::vector<float> Lv2Host::render(std::uint32_t frames, std::uint32_t block,
                                   const std::vector<Message>& messages) {
    Impl& d = *impl_;
    std::vector<float> left(frames), right(frames);
    const LV2_URID midiType = d.map.map(d.map.handle, LV2_MIDI__MidiEvent);
    // Only ever moves forward, so `messages` must be sorted by frame. `block` must be at least 1,
    // or the loop below would not advance.
    std::size_t next = 0;
    for (std::uint32_t start = 0; start < frames; start += block) {
        // The last block takes what is left: 1000 frames in blocks of 256 give 256, 256, 256 and
        // 232.
        const std::uint32_t n = std::min(block, frames - start);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &d.map);
        lv2_atom_forge_set_buffer(&forge, d.sequence.data(), d.sequence.size());
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_sequence_head(&forge, &frame, 0);
        // Paths go in at frame 0, ahead of the MIDI messages, because the events of a sequence
        // must be in order of time.
        for (const auto& [property, path] : d.paths) {
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_object(&forge, &object, 0, d.map.map(d.map.handle, LV2_PATCH__Set));
            lv2_atom_forge_key(&forge, d.map.map(d.map.handle, LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, d.map.map(d.map.handle, property.c_str()));
            lv2_atom_forge_key(&forge, d.map.map(d.map.handle, LV2_PATCH__value));
            lv2_atom_forge_path(&forge, path.c_str(), static_cast<std::uint32_t>(path.size()));
            lv2_atom_forge_pop(&forge, &object);
        }
        d.paths.clear();
        // Times are relative to the block: with blocks of 256, a message at frame 300 goes into
        // the second block at 44, and one at 512 waits for the third.
        for (; next < messages.size() && messages[next].frame < start + n; ++next) {
            const Message& m = messages[next];
            lv2_atom_forge_frame_time(&forge, m.frame - start);
            lv2_atom_forge_atom(&forge, static_cast<std::uint32_t>(m.bytes.size()), midiType);
            lv2_atom_forge_write(&forge, m.bytes.data(),
                                 static_cast<std::uint32_t>(m.bytes.size()));
        }
        lv2_atom_forge_pop(&forge, &frame);
        // Connected anew for each block, as the output position moves on by `start`.
        lilv_instance_connect_port(d.instance, d.midiPort, d.sequence.data());
        lilv_instance_connect_port(d.instance, d.leftPort, left.data() + start);
        lilv_instance_connect_port(d.instance, d.rightPort, right.data() + start);
        WATCH_BEGIN();
        lilv_instance_run(d.instance, n);
        WATCH_END();
        // Responses arrive after the block has run, so their effect is heard in the next block at
        // the earliest.
        d.runWorker();
    }
    right_ = std::move(right);
    return left;
}

// A port value of a state or preset, whatever its type: float, double, int or long.
void Lv2Host::setPortValue(const char* symbol, void* data, const void* value, std::uint32_t size,
                           std::uint32_t type) {
    auto* host = static_cast<Lv2Host*>(data);
    Impl& d = *host->impl_;
    // State values carry their type as a URID of this host's table, so it is compared through the
    // same map. A value of another type or size is ignored and the control keeps what it had.
    const auto is = [&d, type](const char* uri) { return type == d.map.map(d.map.handle, uri); };
    float v = 0;
    if (is(LV2_ATOM__Float) && size == 4)
        v = *static_cast<const float*>(value);
    else if (is(LV2_ATOM__Double) && size == 8)
        v = static_cast<float>(*static_cast<const double*>(value));
    else if (is(LV2_ATOM__Int) && size == 4)
        v = static_cast<float>(*static_cast<const std::int32_t*>(value));
    else if (is(LV2_ATOM__Long) && size == 8)
        v = static_cast<float>(*static_cast<const std::int64_t*>(value));
    else
        return;
    host->set(symbol, v);
}

// Several paths may be queued; they are sent in the order given, each once.
void Lv2Host::setPath(const std::string& property, const std::string& path) {
    impl_->paths.emplace_back(property, path);
}

bool Lv2Host::loadPreset(const std::string& uri) {
    Impl& d = *impl_;
    LilvNode* node = lilv_new_uri(d.world, uri.c_str());
    // A preset's data lie in the file the manifest points to, read when asked for.
    lilv_world_load_resource(d.world, node);
    LilvState* state = lilv_state_new_from_world(d.world, &d.map, node);
    lilv_node_free(node);
    if (state == nullptr)
        return false;
    // Controls come back through setPortValue, while the plugin restores the rest of its state
    // itself.
    lilv_state_restore(state, d.instance, &Lv2Host::setPortValue, this, 0, d.features);
    lilv_state_free(state);
    return true;
}

namespace {

const void* portValue(const char* symbol, void* data, std::uint32_t* size, std::uint32_t* type) {
    auto* host = static_cast<Lv2Host*>(data);
    // Static so that the returned address outlives the call; the next call on the same thread
    // overwrites it.
    static thread_local float value = 0;
    value = host->get(symbol);
    *size = sizeof value;
    *type = 0; // filled by the caller below
    return &value;
}

} // namespace

std::string Lv2Host::saveState() {
    Impl& d = *impl_;
    // lilv takes a plain function pointer, so the lambda below cannot capture, and what it needs
    // travels through the data pointer.
    struct Context {
        Lv2Host* host;
        LV2_URID floatType;
    } context{this, d.map.map(d.map.handle, LV2_ATOM__Float)};
    LilvState* state = lilv_state_new_from_instance(
        d.plugin, d.instance, &d.map, nullptr, nullptr, nullptr, nullptr,
        [](const char* symbol, void* data, std::uint32_t* size,
           std::uint32_t* type) -> const void* {
            auto* c = static_cast<Context*>(data);
            const void* value = portValue(symbol, c->host, size, type);
            *type = c->floatType;
            return value;
        },
        &context, 0, d.features);
    char* text =
        lilv_state_to_string(d.world, &d.map, &d.unmap, state, "urn:ondulo:test-state", nullptr);
    // Copied before the text, which lilv allocated, is released.
    std::string saved = text;
    lilv_free(text);
    lilv_state_free(state);
    return saved;
}

// The text names types by URI rather than by number, and parsing maps them through this host's
// table, so a state from another instance fits too.
bool Lv2Host::restoreState(const std::string& saved) {
    Impl& d = *impl_;
    LilvState* state = lilv_state_new_from_string(d.world, &d.map, saved.c_str());
    if (state == nullptr)
        return false;
    lilv_state_restore(state, d.instance, &Lv2Host::setPortValue, this, 0, d.features);
    lilv_state_free(state);
    return true;
}

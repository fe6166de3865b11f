// Ondulo as an LV2 instrument: a thin wrapper over PluginInstrument. MIDI in at its frames;
// the sound's rows, duration, «Повтор», note and gain as control ports; a picture and a
// settings file as paths the host offers to choose (patch:writable); what takes time or memory
// (a new sound's description, a file read) on the host's worker thread; the settings and the
// picture's bytes kept in the host's state.
#include "plugin/plugin_instrument.h"
#include "plugin/sound_source.h"
#include "settings/settings_file.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/core/lv2_util.h>
#include <lv2/log/log.h>
#include <lv2/log/logger.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

using ondulo::PluginInstrument;
using ondulo::PreviewSound;
using ondulo::SampleSettings;
using ondulo::SoundSource;

#define ONDULO_URI "https://ondulo.example.org/plugins/ondulo"
constexpr const char* kUri = ONDULO_URI;
constexpr const char* kSettingsKey = ONDULO_URI "#settings";
constexpr const char* kPictureKey = ONDULO_URI "#picture";
constexpr const char* kPictureFile = ONDULO_URI "#pictureFile";
constexpr const char* kSettingsFile = ONDULO_URI "#settingsFile";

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
    enum class Kind : std::uint32_t { Describe, FreeSound, FreeSource, LoadPicture, LoadSettings };
    Kind kind = Kind::Describe;
    SampleSettings settings;             ///< Describe
    ondulo::EnvelopeNodes nodes;         ///< Describe
    const PreviewSound* sound = nullptr; ///< FreeSound
    const SoundSource* source = nullptr; ///< FreeSource; LoadPicture, LoadSettings: the one
                                         ///< a file changes (alive while the request is)
    // Last: sent only as long as the path is.
    std::uint32_t pathLength = 0; ///< LoadPicture, LoadSettings
    char path[2048] = {};
};

/// What the worker answers.
struct Response {
    enum class Kind : std::uint32_t { Sound, Source };
    Kind kind = Kind::Sound;
    const PreviewSound* sound = nullptr;
    const SoundSource* source = nullptr;
    bool settingsLoaded = false; ///< the source brings settings of a file, to be heard as they are
};

struct Plugin {
    explicit Plugin(double rate) : instrument(static_cast<std::int32_t>(rate)) {}

    PluginInstrument instrument;
    const LV2_Atom_Sequence* midiIn = nullptr;
    float* out[2] = {};
    std::array<const float*, kControls> controls{};
    std::array<float, kControls> applied{};
    /// At the next block: every control applied (a new instance), or each taken as it stands
    /// without changing the sound (a restored state, whose settings already hold them).
    enum class Take { Changed, All, AsTheyStand } take = Take::All;

    LV2_URID_Map* map = nullptr;
    LV2_Worker_Schedule* schedule = nullptr;
    LV2_Log_Logger logger{};
    struct {
        LV2_URID midiEvent, chunk, path, urid, object, blank, patchSet, patchProperty, patchValue;
        LV2_URID settingsKey, pictureKey, pictureFile, settingsFile;
    } uris{};

    /// The settings the sound is made of now (the audio thread's), and a copy a save reads.
    SampleSettings settings = ondulo::first_start_settings();
    ondulo::SettingsSnapshot savedSettings;
    /// The picture and the settings of the last file: the audio thread's, and the one a save
    /// reads, freed by the worker once no save reads it.
    const SoundSource* source = nullptr;
    std::atomic<const SoundSource*> savedSource{nullptr};
    std::atomic<int> saving{0};
    /// A description made, not yet taken by the engine.
    std::unique_ptr<const PreviewSound> pending;

    float control(std::uint32_t port) const { return *controls[port - kFirstControl]; }
    void describeNow();
    void describe();
    void applyControls();
    void offerPending();
    /// Sends `r` to the worker: only as much of it as its kind uses (a host's queue to the
    /// worker may be small). False when the queue is full.
    bool request(const Request& r) {
        const std::size_t size =
            r.kind == Request::Kind::LoadPicture || r.kind == Request::Kind::LoadSettings
                ? offsetof(Request, path) + r.pathLength + 1
                : offsetof(Request, pathLength);
        return schedule->schedule_work(schedule->handle, static_cast<std::uint32_t>(size), &r) ==
               LV2_WORKER_SUCCESS;
    }
    /// What could not be sent is sent at the next block.
    bool describeWanted = false;
    std::array<Request, 4> unsent{};
    std::size_t unsentCount = 0;
    void send(const Request& r) {
        if (!request(r) && unsentCount < unsent.size())
            unsent[unsentCount++] = r;
    }
    void sendAgain() {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < unsentCount; ++i)
            if (!request(unsent[i]))
                unsent[kept++] = unsent[i];
        unsentCount = kept;
        if (describeWanted)
            describe();
    }
    /// Sources a restore replaced while the worker might still read them: freed at the end.
    std::vector<const SoundSource*> replaced;
    void settingsChanged() { savedSettings.store(settings); }
    void readPatch(const LV2_Atom_Object* object);
    void takeSource(const SoundSource* next, bool settingsLoaded);
};

void Plugin::describeNow() {
    pending = instrument.describe(settings, source->nodes(settings.BitsPerSample));
    offerPending();
}

void Plugin::describe() {
    Request r;
    r.settings = settings;
    r.nodes = source->nodes(settings.BitsPerSample);
    describeWanted = !request(r);
}

// What changed since the last block: the sound's rows and duration (a new description, on the
// worker), «Повтор», the note, the gain (at once).
void Plugin::applyControls() {
    const SampleSettings before = settings;
    for (std::uint32_t port = kFirstControl; port < kPortCount; ++port) {
        const float value = control(port);
        float& last = applied[port - kFirstControl];
        if (take == Take::Changed && value == last)
            continue;
        last = value;
        if (take == Take::AsTheyStand && port < kLoop)
            continue;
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
    take = Take::Changed;
    if (settings != before) {
        settingsChanged();
        describe();
    }
}

void Plugin::offerPending() {
    if (pending)
        instrument.take(pending);
}

// A file the host chose for the picture or the settings: read on the worker.
void Plugin::readPatch(const LV2_Atom_Object* object) {
    if (object->body.otype != uris.patchSet)
        return;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(object, uris.patchProperty, &property, uris.patchValue, &value, 0);
    if (property == nullptr || property->type != uris.urid || value == nullptr ||
        value->type != uris.path)
        return;
    const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
    if (key != uris.pictureFile && key != uris.settingsFile)
        return;
    Request r;
    r.kind = key == uris.pictureFile ? Request::Kind::LoadPicture : Request::Kind::LoadSettings;
    r.source = source;
    r.pathLength = std::min<std::uint32_t>(value->size, sizeof r.path - 1);
    std::memcpy(r.path, LV2_ATOM_BODY_CONST(value), r.pathLength);
    r.path[r.pathLength] = '\0';
    send(r);
}

// A new source from the worker: heard at once; the last one freed by the worker once no save
// reads it.
void Plugin::takeSource(const SoundSource* next, bool settingsLoaded) {
    const SoundSource* last = source;
    source = next;
    savedSource.store(next, std::memory_order_seq_cst);
    Request r;
    r.kind = Request::Kind::FreeSource;
    r.source = last;
    send(r);
    if (settingsLoaded) {
        // The file's settings are heard as they are, until a control moves.
        settings = next->settings;
        settingsChanged();
    }
    describe();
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
    LV2_URID_Map* map = plugin->map;
    const auto id = [map](const char* uri) { return map->map(map->handle, uri); };
    // Every URID the audio thread compares is mapped here: a host's map may allocate or lock.
    plugin->uris = {id(LV2_MIDI__MidiEvent), id(LV2_ATOM__Chunk),     id(LV2_ATOM__Path),
                    id(LV2_ATOM__URID),      id(LV2_ATOM__Object),    id(LV2_ATOM__Blank),
                    id(LV2_PATCH__Set),      id(LV2_PATCH__property), id(LV2_PATCH__value),
                    id(kSettingsKey),        id(kPictureKey),         id(kPictureFile),
                    id(kSettingsFile)};
    plugin->source = SoundSource::firstStart().release();
    plugin->savedSource.store(plugin->source);
    plugin->settingsChanged();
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

void run(LV2_Handle handle, std::uint32_t frames) {
    auto* plugin = static_cast<Plugin*>(handle);
    plugin->offerPending();
    plugin->sendAgain();
    plugin->applyControls();
    // Each message at its own frame: the block is rendered up to it, then it is taken.
    std::uint32_t done = 0;
    LV2_ATOM_SEQUENCE_FOREACH(plugin->midiIn, event) {
        if (event->body.type == plugin->uris.object || event->body.type == plugin->uris.blank) {
            plugin->readPatch(reinterpret_cast<const LV2_Atom_Object*>(&event->body));
            continue;
        }
        if (event->body.type != plugin->uris.midiEvent)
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
    auto* plugin = static_cast<Plugin*>(handle);
    for (const SoundSource* source : plugin->replaced)
        delete source;
    delete plugin->source;
    delete plugin;
}

// The worker: descriptions made and freed, files read, off the audio thread.
LV2_Worker_Status work(LV2_Handle handle, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle respondHandle, std::uint32_t size,
                       const void* data) {
    auto* plugin = static_cast<Plugin*>(handle);
    if (size > sizeof(Request))
        return LV2_WORKER_ERR_UNKNOWN;
    auto request = std::make_unique<Request>();
    std::memcpy(request.get(), data, size);
    plugin->instrument.collect();
    Response response;
    switch (request->kind) {
    case Request::Kind::FreeSound:
        delete request->sound;
        return LV2_WORKER_SUCCESS;
    case Request::Kind::FreeSource:
        // A save may still read it.
        while (plugin->saving.load(std::memory_order_seq_cst) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        delete request->source;
        return LV2_WORKER_SUCCESS;
    case Request::Kind::Describe: {
        ondulo::PlanRefusal refusal{};
        auto sound = plugin->instrument.describe(request->settings, request->nodes, &refusal);
        if (!sound) {
            lv2_log_note(&plugin->logger, "Ondulo: no sound can be made of these settings (%d)\n",
                         static_cast<int>(refusal.reason));
            return LV2_WORKER_SUCCESS;
        }
        response.sound = sound.release();
        break;
    }
    case Request::Kind::LoadPicture:
    case Request::Kind::LoadSettings: {
        // A file that cannot be read leaves the sound as it was, with a line in the log.
        std::string error;
        const auto bytes = SoundSource::readFile(request->path, error);
        std::unique_ptr<SoundSource> next;
        if (bytes && request->kind == Request::Kind::LoadPicture) {
            next = request->source->withPicture(*bytes, error);
        } else if (bytes && bytes->size() >= ondulo::kSettingsFileSize) {
            std::array<std::uint8_t, ondulo::kSettingsFileSize> head{};
            std::copy_n(bytes->begin(), head.size(), head.begin());
            next = std::make_unique<SoundSource>(*request->source);
            next->settings = ondulo::decode_settings(head);
            response.settingsLoaded = true;
        } else if (bytes) {
            error = "shorter than 512 bytes";
        }
        if (!next) {
            lv2_log_warning(&plugin->logger, "Ondulo: %s not loaded: %s\n", request->path,
                            error.c_str());
            return LV2_WORKER_SUCCESS;
        }
        response.kind = Response::Kind::Source;
        response.source = next.release();
        break;
    }
    }
    respond(respondHandle, sizeof response, &response);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status work_response(LV2_Handle handle, std::uint32_t size, const void* data) {
    auto* plugin = static_cast<Plugin*>(handle);
    if (size != sizeof(Response))
        return LV2_WORKER_ERR_UNKNOWN;
    Response response;
    std::memcpy(&response, data, sizeof response);
    if (response.kind == Response::Kind::Source) {
        plugin->takeSource(response.source, response.settingsLoaded);
        return LV2_WORKER_SUCCESS;
    }
    // A description not taken yet gives way to the newer one; the worker frees it.
    if (plugin->pending) {
        Request r;
        r.kind = Request::Kind::FreeSound;
        r.sound = plugin->pending.release();
        plugin->send(r);
    }
    plugin->pending.reset(response.sound);
    plugin->offerPending();
    return LV2_WORKER_SUCCESS;
}

// The state: the settings as their file holds them, and the picture's bytes (none for the
// first envelope). A host may save while the audio thread runs.
LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store,
                      LV2_State_Handle stateHandle, std::uint32_t, const LV2_Feature* const*) {
    auto* plugin = static_cast<Plugin*>(handle);
    const auto bytes = ondulo::encode_settings(plugin->savedSettings.load());
    LV2_State_Status status =
        store(stateHandle, plugin->uris.settingsKey, bytes.data(), bytes.size(), plugin->uris.chunk,
              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    plugin->saving.fetch_add(1, std::memory_order_seq_cst);
    const SoundSource* source = plugin->savedSource.load(std::memory_order_seq_cst);
    if (status == LV2_STATE_SUCCESS && !source->picture.empty())
        status = store(stateHandle, plugin->uris.pictureKey, source->picture.data(),
                       source->picture.size(), plugin->uris.chunk,
                       LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    plugin->saving.fetch_sub(1, std::memory_order_seq_cst);
    return status;
}

// Not while the audio thread runs: the source is replaced here.
LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle stateHandle, std::uint32_t, const LV2_Feature* const*) {
    auto* plugin = static_cast<Plugin*>(handle);
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* settings = retrieve(stateHandle, plugin->uris.settingsKey, &size, &type, &flags);
    // A host's first, empty state leaves the sound as it is.
    if (settings == nullptr)
        return LV2_STATE_SUCCESS;
    if (type != plugin->uris.chunk || size != ondulo::kSettingsFileSize) {
        lv2_log_warning(&plugin->logger, "Ondulo: the saved settings are not %zu bytes\n",
                        ondulo::kSettingsFileSize);
        return LV2_STATE_ERR_BAD_TYPE;
    }
    std::array<std::uint8_t, ondulo::kSettingsFileSize> bytes{};
    std::memcpy(bytes.data(), settings, bytes.size());
    std::unique_ptr<SoundSource> next = SoundSource::firstStart();
    const void* picture = retrieve(stateHandle, plugin->uris.pictureKey, &size, &type, &flags);
    if (picture != nullptr) {
        std::string error;
        next = next->withPicture({static_cast<const std::uint8_t*>(picture), size}, error);
        if (!next) {
            lv2_log_warning(&plugin->logger, "Ondulo: the saved picture is not valid: %s\n",
                            error.c_str());
            return LV2_STATE_ERR_BAD_TYPE;
        }
    }
    next->settings = ondulo::decode_settings(bytes);
    plugin->settings = next->settings;
    plugin->settingsChanged();
    plugin->replaced.push_back(plugin->source);
    plugin->source = next.release();
    plugin->savedSource.store(plugin->source);
    plugin->describeNow();
    // The controls the host restored beside this are what the settings hold already.
    plugin->take = Plugin::Take::AsTheyStand;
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

const LV2_Descriptor kDescriptor = {kUri, instantiate, connect_port, nullptr,
                                    run,  nullptr,     cleanup,      extension_data};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index == 0 ? &kDescriptor : nullptr;
}

#pragma once

#include "settings/sample_settings.h"
#include "synth/envelope_nodes.h"
#include "synth/instrument/instrument_engine.h"
#include "synth/preview/preview_sound.h"
#include "synth/sound_plan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ondulo {

/// The instrument as a plugin plays it, whatever the plugin format: MIDI messages in, two
/// outputs (the mono sound on both) out, at the host's rate. A thin format wrapper (LV2) feeds
/// it the messages at their frames by splitting its block there, and hands it the descriptions
/// a worker made.
///
/// Threads: `describe` and `collect` run off the audio thread (a worker); everything else runs
/// on the audio thread, which never waits, allocates, frees or calls the system here.
class PluginInstrument {
public:
    /// The note at which a sound plays its own frequencies, by default (middle C).
    static constexpr int kDefaultNote = 60;
    /// Pitch bend's full range, in semitones either way.
    static constexpr float kBendRange = 2;

    /// Buffers are made here, for blocks of any length.
    explicit PluginInstrument(std::int32_t hostRate);

    // Off the audio thread.

    /// The sound of `settings` over `nodes` as the plugin plays it: at the host's rate (the
    /// frequencies and duration kept), mono; nothing, with `refusal` set, when no sound can be
    /// made of them.
    std::unique_ptr<const PreviewSound> describe(const SampleSettings& settings,
                                                 const EnvelopeNodes& nodes,
                                                 PlanRefusal* refusal = nullptr) const;
    /// Frees the descriptions the audio side has given back.
    void collect() { engine_.collect(); }

    // The audio thread.

    /// `sound` is heard from now on; false, leaving it with the caller, when it cannot be
    /// taken now (the engine's queue is full): offer it again later.
    bool take(std::unique_ptr<const PreviewSound>& sound);
    /// One MIDI message, heard from the next frame rendered: notes (velocity to level), note
    /// off (held on while the sustain pedal is down), the sustain pedal, pitch bend, all notes
    /// off, all sound off.
    void midi(const std::uint8_t* message, std::size_t size);
    /// «Повтор»: voices loop while held, or play the sound once.
    void setLoop(bool on);
    /// The note at which the sound plays its own frequencies.
    void setBaseNote(int note) { baseNote_ = note; }
    /// The output's gain in decibels, reached over the engine's fade; 0 leaves the samples as
    /// they are.
    void setGainDb(float db);
    /// The next `frames` frames into both outputs.
    void render(float* left, float* right, std::uint32_t frames);

private:
    void post(const InstrumentEvent& event);
    void release(int channel, int note);

    static constexpr std::uint32_t kChunk = 1024;

    std::int32_t rate_;
    InstrumentEngine engine_;
    AudioFormat format_{};
    std::vector<std::uint8_t> bytes_;
    int baseNote_ = kDefaultNote;
    float gain_ = 1;       ///< now
    float gainTarget_ = 1; ///< where it goes
    float gainStep_ = 0;   ///< a frame
    std::array<bool, 16> sustain_{};
    std::array<std::array<bool, 128>, 16> sustained_{}; ///< let go while the pedal was down
};

} // namespace ondulo

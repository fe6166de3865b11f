#pragma once

#include "audio/audio_source.h"
#include "audio/block_history.h"
#include "synth/engine/instruction_set.h"
#include "synth/instrument/instrument_event.h"
#include "synth/instrument/spsc_queue.h"
#include "synth/instrument/stream_timeline.h"
#include "synth/instrument/voice.h"
#include "synth/preview/preview_sound.h"
#include "synth/preview/preview_tap.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ondulo {

/// The instrument: voices that play a `PreviewSound` at any note, rendered block by block on
/// the audio side from the events the window posts.
///
/// The window's thread only posts events (`post`, `publish`) into a lock-free queue and frees
/// the descriptions the audio side gives back (`collect`); it never renders. The audio side
/// takes the events up at the start of a block and renders; it never waits, allocates, frees
/// or calls the system. Every change is faded where it happens: a new sound or a seek
/// cross-fades each voice from where it was, a note starts and stops on a ramp, a stop fades
/// everything out.
///
/// For a device that keeps a long buffer, the engine saves its whole state at the start of
/// every block of about a millisecond; `rewind` goes back to the state of a block not yet
/// heard and takes the events up there, so that they are heard at once, joined to what was
/// heard as if they had come then.
///
/// Notes from outside (MIDI inputs, each in a lane of its own) keep their order by design: an
/// event of a source is never heard before that source's earlier ones, whatever the stream's
/// clock said when each was taken up; when the events waiting for their moment fill their
/// list, the earliest is heard early. A note-off is never lost: a lane too full to take one
/// ends every note of its source, after what it already holds. While no stream plays, the
/// window's side takes the lanes up (`settleOutside`), keeping the keys held for the stream
/// that opens next.
///
/// Voices add up; a sum beyond full scale is clipped (the meter shows it), as is a sum that
/// wraps around within one voice (as the file has it). One voice at full velocity plays the
/// sound's own samples: a pass of its loop is Start's bytes. A voice off the sound's own pitch
/// joins its loop with a cross-fade over the fade's length, ending as the next pass begins.
class InstrumentEngine : public AudioSource {
public:
    /// The length of every fade, in milliseconds.
    static constexpr int kFadeMs = 5;
    /// The voices that sound at once; a 17th note takes the oldest, faded.
    static constexpr std::size_t kMaxVoices = 16;
    /// The voices kept with those fading out.
    static constexpr std::size_t kVoiceSlots = 48;
    /// The descriptions the engine holds at once (the heard ones and those a rewind may need).
    static constexpr std::size_t kMaxSounds = 256;
    /// The blocks whose state is kept for a rewind (a quarter of a second at every rate).
    static constexpr std::size_t kSavedBlocks = 256;
    /// The events from outside that wait for their moment at once; past that, the earliest
    /// is heard early.
    static constexpr std::size_t kMaxWaiting = 32;
    /// The furthest ahead of the frame being rendered that an event is placed, in milliseconds
    /// (a clock gone wrong plays it then rather than never).
    static constexpr int kLatestMs = 100;
    /// A bend glides to its new pitch with this time constant, in milliseconds.
    static constexpr int kGlideMs = 2;
    /// The channels of a source.
    static constexpr int kChannels = 16;

    InstrumentEngine();
    ~InstrumentEngine() override;
    InstrumentEngine(const InstrumentEngine&) = delete;
    InstrumentEngine& operator=(const InstrumentEngine&) = delete;

    // The window's side.

    /// Posts `event` (not a Sound: see `publish`); false when the queue is full.
    bool post(const InstrumentEvent& event);
    /// Posts `sound` as the one heard from now on; the engine owns it then. False, leaving it
    /// with the caller, when the queue is full.
    bool publish(std::unique_ptr<const PreviewSound>& sound);
    /// The threads other than the window's that may post notes, each into a queue of its own.
    static constexpr int kOutsideLanes = 8;
    /// From another thread (a MIDI input's), the only one posting into `lane`: a note on, a
    /// note off, a bend or a stop (of its own notes), taken up with the window's events once a
    /// sound plays and, on a device that rewinds, heard at the frame its `dueUs` falls on. False
    /// when `event` is of another kind, or a note or bend finds its queue full; a note-off or a
    /// stop is never refused. What waits there outlives `clear`: a note that asks for a stream
    /// to open is heard once it has.
    bool postFromOutside(int lane, const InstrumentEvent& event);
    /// While no stream plays the engine: takes up what waits from outside as the audio side
    /// would, keeping the keys still held and the bends for the stream that opens next; notes
    /// pressed and let go meanwhile are not heard late.
    void settleOutside();
    /// Frees the descriptions the audio side has given back.
    void collect();
    /// Whether a note starts at full level (the sound's own start, whose envelope begins at
    /// zero, is its fade: a voice at its own pitch and full velocity then plays the sound's
    /// samples from the first) or on the fade's ramp, as the window's preview has it. Before
    /// the stream begins.
    void setExactStarts(bool on) { exactStarts_ = on; }
    /// Forgets every voice, event and description. Only while no stream plays the engine.
    void clear();

    /// What the audio side reports after each block: the frame of the sound under the newest
    /// voice's playhead, the picture's node there, whether a voice sounds.
    std::int64_t position() const { return position_.load(std::memory_order_relaxed); }
    std::int32_t node() const { return node_.load(std::memory_order_relaxed); }
    std::int32_t voices() const { return voices_.load(std::memory_order_relaxed); }
    /// Whether a sum wrapped around within a voice or was clipped since the last call.
    bool takeOverflow() { return overflow_.exchange(false, std::memory_order_relaxed); }
    /// The frames rendered last, for a scope and a meter.
    const PreviewTap& tap() const { return tap_; }

    // The audio side.

    void begin(const AudioFormat& format, bool rewinds) override;
    void render(std::uint8_t* out, std::size_t frames) override;
    bool wantsRewind() const override;
    std::int64_t rewind(std::int64_t frames, const StreamClock& clock) override;

private:
    bool exactStarts_ = false;
    struct Held {
        const PreviewSound* sound = nullptr;
        std::int64_t lastUsed = 0; ///< the last frame at which a voice or the state had it
    };
    /// The window's events come from this source, after the outside lanes.
    static constexpr int kWindow = kOutsideLanes;
    static constexpr int kSources = kOutsideLanes + 1;

    /// An event from outside taken up before the frame it is due at.
    struct Waiting {
        InstrumentEvent event;
        std::int64_t frame = 0;
        int source = 0;
    };
    /// Everything a block's sound follows from.
    struct State {
        const PreviewSound* current = nullptr;
        bool loop = true;
        std::uint32_t nextAge = 0;
        std::size_t voiceCount = 0;
        std::array<Voice, kVoiceSlots> voices{};
        std::size_t waitingCount = 0;
        std::array<Waiting, kMaxWaiting> waiting{};     ///< by frame, the earliest first
        std::array<float, kSources * kChannels> bend{}; ///< semitones, by source and channel
    };

    /// An event from outside taken up while rendering ahead of a rewinding stream.
    struct Taken {
        InstrumentEvent event;
        std::int64_t frame = 0;   ///< where it was placed
        std::int64_t takenAt = 0; ///< the block it was taken up at
        int source = 0;
    };

    void takeEvents(const StreamClock& clock, std::int64_t end);
    void takeLane(int lane, bool ahead);
    template <typename Take> void drainLane(int lane, Take&& take);
    void place(const InstrumentEvent& event, int lane, bool ahead);
    void remember(const InstrumentEvent& event, int lane, std::int64_t frame);
    void placeAgain();
    void keepWhileIdle(const InstrumentEvent& event, int lane);
    void wait(const InstrumentEvent& event, int source, std::int64_t frame);
    void applyDue();
    bool apply(const InstrumentEvent& event, int source);
    void noteOn(const InstrumentEvent& event, int source);
    double paceOf(const Voice& voice) const;
    std::int64_t joinLoops();
    void changeVoices(const PreviewSound* sound, std::int64_t seekTo);
    Voice* freeSlot();
    void release(Voice& voice);
    void renderChunk(std::uint8_t* out, std::size_t frames);
    void renderVoice(Voice& voice, std::size_t frames);
    void save();
    void retire();
    void report(const Voice& lead);

    static constexpr std::size_t kWindowCapacity = 1024;
    SpscQueue<InstrumentEvent, kWindowCapacity> events_;
    static constexpr std::size_t kLaneCapacity = 256;
    std::array<SpscQueue<InstrumentEvent, kLaneCapacity>, kOutsideLanes> outside_;
    /// Whether a note, a release or a stop waits in a lane: it asks for a rewind, a bend alone
    /// does not (it is taken up with the next block, and with the next rewind).
    std::atomic<bool> urgent_{false};
    /// A lane that had no room for a note-off: every note of its source ends after what it
    /// holds, and it takes no new note until then.
    std::array<std::atomic<bool>, kOutsideLanes> lost_{};
    SpscQueue<const PreviewSound*, 512> retired_;

    // The audio side's own.
    AudioFormat format_;
    bool rewinds_ = false;
    std::int64_t fadeFrames_ = 1;
    std::int64_t rendered_ = 0; ///< frames rendered since the engine was made
    std::int64_t floor_ = 0;    ///< no rewind goes before the frame events were last taken up at
    StreamTimeline timeline_;
    /// The frame each lane's last event was placed at: the next one is not placed before it.
    std::array<std::int64_t, kOutsideLanes> laneFrame_{};
    /// What was taken up from outside since the last rewind, the oldest first, for the next
    /// rewind to place again where it goes back before it.
    static constexpr std::size_t kLogSize = 128;
    std::array<Taken, kLogSize> log_{};
    std::size_t logFirst_ = 0;
    std::size_t logCount_ = 0;
    State state_;
    BlockHistory<State, kSavedBlocks> history_;
    std::array<Held, kMaxSounds> held_{};
    std::size_t heldCount_ = 0;
    InstructionSet set_;
    std::vector<double> envelope_;
    std::vector<std::uint32_t> sums_;
    std::vector<float> mix_;
    std::vector<std::uint32_t> packed_;
    PreviewTap tap_;

    std::atomic<std::int64_t> position_{0};
    std::atomic<std::int32_t> node_{0};
    std::atomic<std::int32_t> voices_{0};
    std::atomic<bool> overflow_{false};
};

} // namespace ondulo

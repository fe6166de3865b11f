#pragma once

#include <cstdint>

namespace ondulo {

struct PreviewSound;

/// What the window tells the instrument's engine. Events are taken up on the audio side only,
/// at the start of a block, in the order they were posted; one due at a later moment (`dueUs`)
/// at the frame heard then. A voice belongs to the source that started it (the window, or one
/// MIDI input), its channel and its key: a source's notes, releases and bends touch its own
/// voices only.
struct InstrumentEvent {
    enum class Type : std::uint8_t {
        Sound,   ///< `sound` is heard from now on, by every voice at its own place
        Seek,    ///< every voice sounding moves to frame `frame`
        NoteOn,  ///< a voice starts at `semitones`, `velocity`, for key `key` on `channel`
        NoteOff, ///< the voices of keys `key` to `lastKey` on `channel` fade out
        Bend,    ///< the voices of `channel`, and later ones, sound `bend` semitones higher
        Loop,    ///< voices loop while held (`on`) or play the sound once
        Stop,    ///< every voice fades out
    };
    Type type = Type::Stop;
    /// Sound: the description, which the engine owns from now on and gives back to the window
    /// (`InstrumentEngine::collect`) once nothing can sound it any more.
    const PreviewSound* sound = nullptr;
    std::int64_t frame = 0;     ///< Seek
    std::int32_t key = 0;       ///< NoteOn, NoteOff: who plays it (a key, a MIDI note)
    std::int32_t lastKey = 0;   ///< NoteOff
    std::int32_t semitones = 0; ///< NoteOn: above the sound as set
    float velocity = 1;         ///< NoteOn: 0 to 1, the level of the voice
    float bend = 0;             ///< Bend
    std::uint8_t channel = 0;   ///< NoteOn, NoteOff, Bend: the source's channel, 0 to 15
    bool on = false;            ///< Loop
    /// When it is to be heard, on the monotonic clock (`steady_clock`), in microseconds;
    /// 0 (or a moment already heard) for as soon as can be. Only notes from outside have one.
    std::int64_t dueUs = 0;

    static InstrumentEvent soundOf(const PreviewSound* s) {
        return {.type = Type::Sound, .sound = s};
    }
    static InstrumentEvent seek(std::int64_t frame) { return {.type = Type::Seek, .frame = frame}; }
    static InstrumentEvent noteOn(std::int32_t key, std::int32_t semitones, float velocity = 1) {
        return {.type = Type::NoteOn, .key = key, .semitones = semitones, .velocity = velocity};
    }
    static InstrumentEvent noteOff(std::int32_t key) { return notesOff(key, key); }
    static InstrumentEvent notesOff(std::int32_t first, std::int32_t last) {
        return {.type = Type::NoteOff, .key = first, .lastKey = last};
    }
    static InstrumentEvent bent(float semitones) { return {.type = Type::Bend, .bend = semitones}; }
    static InstrumentEvent loop(bool on) { return {.type = Type::Loop, .on = on}; }
    static InstrumentEvent stop() { return {.type = Type::Stop}; }
    /// This event, on the source's channel `c` (0 to 15).
    InstrumentEvent onChannel(int c) const {
        InstrumentEvent moved = *this;
        moved.channel = static_cast<std::uint8_t>(c & 15);
        return moved;
    }
    /// This event, to be heard at `us`.
    InstrumentEvent at(std::int64_t us) const {
        InstrumentEvent timed = *this;
        timed.dueUs = us;
        return timed;
    }
};

} // namespace ondulo

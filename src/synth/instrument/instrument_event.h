#pragma once

#include <cstdint>

namespace ondulo {

struct PreviewSound;

/// What the window tells the instrument's engine. Events are taken up on the audio side only,
/// at the start of a block, in the order they were posted.
struct InstrumentEvent {
    enum class Type : std::uint8_t {
        Sound,   ///< `sound` is heard from now on, by every voice at its own place
        Seek,    ///< every voice sounding moves to frame `frame`
        NoteOn,  ///< a voice starts at `semitones`, `velocity`, for key `key`
        NoteOff, ///< the voices of key `key` fade out
        Loop,    ///< voices loop while held (`on`) or play the sound once
        Stop,    ///< every voice fades out
    };
    Type type = Type::Stop;
    /// Sound: the description, which the engine owns from now on and gives back to the window
    /// (`InstrumentEngine::takeRetired`) once nothing can sound it any more.
    const PreviewSound* sound = nullptr;
    std::int64_t frame = 0;     ///< Seek
    std::int32_t key = 0;       ///< NoteOn, NoteOff: who plays it (a key, a MIDI note)
    std::int32_t semitones = 0; ///< NoteOn: above the sound as set
    float velocity = 1;         ///< NoteOn: 0 to 1, the level of the voice
    bool on = false;            ///< Loop

    static InstrumentEvent soundOf(const PreviewSound* s) { return {Type::Sound, s}; }
    static InstrumentEvent seek(std::int64_t frame) { return {Type::Seek, nullptr, frame}; }
    static InstrumentEvent noteOn(std::int32_t key, std::int32_t semitones, float velocity = 1) {
        return {Type::NoteOn, nullptr, 0, key, semitones, velocity};
    }
    static InstrumentEvent noteOff(std::int32_t key) { return {Type::NoteOff, nullptr, 0, key}; }
    static InstrumentEvent loop(bool on) { return {Type::Loop, nullptr, 0, 0, 0, 1, on}; }
    static InstrumentEvent stop() { return {Type::Stop}; }
};

} // namespace ondulo

#pragma once

namespace ondulo {

/// How the calling thread runs after `raise_audio_thread_priority`.
enum class AudioThreadPriority {
    RealTime, ///< round-robin real-time scheduling at a low real-time priority
    Raised,   ///< ordinary scheduling at a higher priority (a lower nice value)
    Ordinary  ///< as before: the system allows neither
};

/// Asks for the calling thread what sound programs ask for their audio threads, so that a
/// busy computer does not make it miss the sound server's deadlines: real-time scheduling
/// where the system allows it (a real-time limit, or the right to set it), else the lowest
/// nice value allowed down to the one sound servers take; where the process may do neither
/// itself, the same from the desktop's RealtimeKit, quietly without it. Only this thread changes; a
/// thread it starts later inherits it. Called once, when the thread starts, never while it plays.
AudioThreadPriority raise_audio_thread_priority();

} // namespace ondulo

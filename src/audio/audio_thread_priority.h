#pragma once

#include <cstdint>

namespace ondulo {

/// How the calling thread runs after `raise_audio_thread_priority`.
enum class AudioThreadPriority {
    RealTime, ///< round-robin real-time scheduling at a low real-time priority
    Raised,   ///< ordinary scheduling at a higher priority (a lower nice value)
    Ordinary  ///< as before: the system allows neither
};

/// Asks for thread `thread` of this process (its kernel id) what sound programs ask for their
/// audio threads, so that a busy computer does not make it miss the sound server's deadlines:
/// real-time scheduling where the system allows it (a real-time limit, or the right to set
/// it), else the lowest nice value allowed down to the one sound servers take; where the
/// process may do neither itself, the same from the desktop's RealtimeKit, quietly without it.
/// Only that thread changes; a thread it starts later inherits it. It may take a while (the
/// desktop's service answering late): called from a thread that nothing waits for.
AudioThreadPriority raise_audio_thread_priority(std::int64_t thread);

/// The calling thread's kernel id.
std::int64_t current_thread_id();

} // namespace ondulo

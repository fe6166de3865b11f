#pragma once

#include <atomic>
#include <cstdint>

/// Counts what the audio thread must never do while it is watched: allocate, free, lock a
/// mutex. The test program's own malloc, free, realloc, calloc and pthread_mutex_lock stand in
/// front of the C library's (every operator new and delete goes through them), and count
/// the calls made between `begin` and `end` on the thread that began.
namespace realtime_watch {

void begin();
void end();
struct Counts {
    std::uint64_t allocations = 0;
    std::uint64_t frees = 0;
    std::uint64_t locks = 0;
};
Counts counts();
void reset();

} // namespace realtime_watch

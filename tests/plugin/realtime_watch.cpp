/*
 * Replaces the C library's allocation functions and pthread_mutex_lock with versions that count
 * calls and pass them on. Counting happens only between begin() and end() on the calling thread,
 * while the totals are shared by all threads.
 */
#include "realtime_watch.h"

#include <cstddef>
#include <dlfcn.h>
#include <pthread.h>

extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* p);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_calloc(std::size_t n, std::size_t size);
}

namespace {

// Per thread, so that other threads may allocate and lock without being counted.
thread_local bool watched = false;
std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> frees{0};
std::atomic<std::uint64_t> locks{0};

using Lock = int (*)(pthread_mutex_t*);
// The C library's own, found at the first call (libraries lock before this file's statics are
// made); no guarded static, whose guard would lock.
std::atomic<Lock> libraryLock{nullptr};

} // namespace

namespace realtime_watch {

void begin() {
    watched = true;
}
void end() {
    watched = false;
}
Counts counts() {
    return {allocations.load(), frees.load(), locks.load()};
}
void reset() {
    allocations = 0;
    frees = 0;
    locks = 0;
}

} // namespace realtime_watch

extern "C" {

void* malloc(std::size_t size) {
    if (watched)
        ++allocations;
    return __libc_malloc(size);
}

void free(void* p) {
    // Freeing null does nothing, so it is not counted.
    if (watched && p != nullptr)
        ++frees;
    __libc_free(p);
}

void* realloc(void* p, std::size_t size) {
    if (watched)
        ++allocations;
    return __libc_realloc(p, size);
}

void* calloc(std::size_t n, std::size_t size) {
    if (watched)
        ++allocations;
    return __libc_calloc(n, size);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    if (watched)
        ++locks;
    Lock lock = libraryLock.load(std::memory_order_acquire);
    // RTLD_NEXT finds the next definition after this one. Threads arriving together may each look
    // it up, but they store the same address.
    if (lock == nullptr) {
        lock = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        libraryLock.store(lock, std::memory_order_release);
    }
    return lock(mutex);
}

} // extern "C"

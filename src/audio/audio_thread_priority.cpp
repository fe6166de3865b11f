#include "audio/audio_thread_priority.h"

#include "audio/realtime_kit.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ondulo {

namespace {

// Low among real-time priorities, as desktop sound programs take: above every ordinary
// thread, below the sound server's own.
constexpr int kRealTimePriority = 5;
// The nice value sound servers run at.
constexpr int kNice = -11;

} // namespace

AudioThreadPriority raise_audio_thread_priority() {
    sched_param parameter{};
    parameter.sched_priority = kRealTimePriority;
    // Reset on fork: a program started from this thread does not inherit real-time scheduling.
    if (pthread_setschedparam(pthread_self(), SCHED_RR | SCHED_RESET_ON_FORK, &parameter) == 0)
        return AudioThreadPriority::RealTime;
    // On a desktop a user may not: the desktop's RealtimeKit may grant it.
    const auto thread = static_cast<id_t>(syscall(SYS_gettid));
    if (realtime_kit::make_realtime(thread, kRealTimePriority))
        return AudioThreadPriority::RealTime;
    // The nice value of this thread alone (Linux threads have their own); RLIMIT_NICE says how
    // low it may go: 20 - limit.
    rlimit limit{};
    int lowest = 0;
    if (getrlimit(RLIMIT_NICE, &limit) == 0)
        lowest = 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
    const int nice = std::max(kNice, lowest);
    if (nice < getpriority(PRIO_PROCESS, thread) && setpriority(PRIO_PROCESS, thread, nice) == 0)
        return AudioThreadPriority::Raised;
    if (realtime_kit::make_high_priority(thread, kNice))
        return AudioThreadPriority::Raised;
    return AudioThreadPriority::Ordinary;
}

} // namespace ondulo

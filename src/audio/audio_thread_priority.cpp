#include "audio/audio_thread_priority.h"

#include "audio/realtime_kit.h"

#include <algorithm>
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

std::int64_t current_thread_id() {
    return static_cast<std::int64_t>(syscall(SYS_gettid));
}

AudioThreadPriority raise_audio_thread_priority(std::int64_t id) {
    const auto thread = static_cast<pid_t>(id);
    sched_param parameter{};
    parameter.sched_priority = kRealTimePriority;
    // Reset on fork: a program started from this thread does not inherit real-time scheduling.
    if (sched_setscheduler(thread, SCHED_RR | SCHED_RESET_ON_FORK, &parameter) == 0)
        return AudioThreadPriority::RealTime;
    // On a desktop a user may not: the desktop's RealtimeKit may grant it.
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

#pragma once

#include <cstdint>

namespace ondulo {

/// RealtimeKit, the desktop's service that grants a program's threads real-time scheduling or
/// a higher priority where the program may not take them itself, over the system's D-Bus.
/// Each call asks for thread `thread` (a kernel thread id of this process) and tells whether
/// it was granted; a system without the service (or without a bus) answers no at once, and a
/// call waits `kTimeoutMs` at most.
namespace realtime_kit {

constexpr int kTimeoutMs = 50;

/// Real-time round-robin scheduling at `priority`, lowered to the service's highest allowed.
/// The process's real-time CPU limit is set to the service's first, as it requires.
bool make_realtime(std::int64_t thread, int priority);
/// A nice value of `nice`, raised to the service's lowest allowed.
bool make_high_priority(std::int64_t thread, int nice);

} // namespace realtime_kit

} // namespace ondulo

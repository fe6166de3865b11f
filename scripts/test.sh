#!/usr/bin/env bash
# Installs what is needed, then builds and runs the whole test suite twice: a normal build,
# and a build with AddressSanitizer and UndefinedBehaviorSanitizer; warnings are errors. The
# live preview's tests run a third time under ThreadSanitizer.
# Last, every fuzz target runs for a bounded time (scripts/fuzz.sh).
# A private PulseAudio server with a null sink plays the sounds of the playback tests; it is
# ended by its process id when the script ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --test
jobs=$(nproc)

audio_dir=$(mktemp -d)
audio_pids=()
stop_audio() {
    # The stream first, then the server it plays to.
    for ((i = ${#audio_pids[@]} - 1; i >= 0; i--)); do
        pid=${audio_pids[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$audio_dir"
}
trap stop_audio EXIT

start_audio() {
    HOME="$audio_dir" XDG_RUNTIME_DIR="$audio_dir" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --disallow-exit --log-target=file:"$audio_dir/server.log" \
        -L "module-null-sink sink_name=ondulo_null" \
        -L "module-native-protocol-unix socket=$audio_dir/native auth-anonymous=1" &
    audio_pids+=($!)
    export PULSE_SERVER="unix:$audio_dir/native"
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    pactl info >/dev/null
    # A running low-latency stream keeps the null sink awake and near real time: a sink that
    # renders far ahead has its monitor record what a rewind then takes back.
    pacat --latency-msec=5 /dev/zero &
    audio_pids+=($!)
    export ONDULO_REQUIRE_AUDIO=1
}

# Each build is a preset of CMakePresets.json: configure, build, test.
run_suite() {
    local preset=$1
    (cd "$root" && cmake --preset "$preset" && cmake --build --preset "$preset" -j"$jobs" &&
        ctest --preset "$preset")
}

start_audio
run_suite test
run_suite asan
run_suite tsan
"$root/scripts/fuzz.sh"

#!/usr/bin/env bash
# The sound dragged out of the window as a user drags it: on a real X server (Xvfb) with a
# window manager, the mouse pressed on the picture's name, moved onto a drop target of the
# test's own and let go. The target must receive the WAV's URI, and the file must be whole
# (synthesised first: there is none when the drag begins), as sox reads it.
# Usage: drag_out.sh ONDULO ONDULO_RENDER DROP_TARGET
set -euo pipefail
ondulo=$1 render=$2 target=$3
for tool in Xvfb openbox xdotool xwininfo sox; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: the set-up script installs it"; exit 1; }
done

# Under the sanitizers, the system's D-Bus library leaks in programs on a real X server.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp"

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: the first free number from 140.
display=140
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# A sound of the library's kind, with no WAV written yet.
cd "$work"
"$render" --variations 1 --seed 4 --randomise bell -q >/dev/null
mv bell-001.bmp bell.bmp
mv bell-001.set bell.set
rm -f ./*.wav
export HOME=$work XDG_CONFIG_HOME=$work/config
"$ondulo" bell.bmp bell.set >"$work/ondulo.log" 2>&1 &
pids+=($!)
"$target" 40 >"$work/dropped.txt" 2>"$work/target.log" &
target_pid=$!
pids+=($target_pid)

window=$(xdotool search --sync --onlyvisible --name '^Ondulo$' | head -1)
xdotool search --sync --onlyvisible --name '^drop-target$' >/dev/null
sleep 1
# Where the window's area lies on the screen (xdotool's own geometry counts a window manager's
# frame in): the picture's name stands at (109, 112) of it, under the menu bar's 21 pixels.
left=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left X: *//p')
top=$(xwininfo -id "$window" | sed -n 's/.*Absolute upper-left Y: *//p')
x=$((left + 115)) y=$((top + 21 + 118))
# Onto the middle of the drop target, which stands at (1040, 300), 200 pixels square.
xdotool mousemove "$x" "$y" mousedown 1
for step in $(seq 1 20); do
    xdotool mousemove $((x + (1140 - x) * step / 20)) $((y + (400 - y) * step / 20))
    sleep 0.05
done
sleep 0.3
xdotool mousemove 1141 401
sleep 0.3
xdotool mouseup 1

status=0
wait "$target_pid" || status=$?
uri=$(tr -d '\r' <"$work/dropped.txt" | head -1)
echo "dropped: $uri"
if ((status != 0)) || [[ "$uri" != "file://$work/bell.wav" ]]; then
    echo "expected file://$work/bell.wav"
    cat "$work/ondulo.log" "$work/target.log"
    exit 1
fi
# Whole: as many frames as the settings make, read by sox, and the bytes a render writes.
"$render" -q -s bell.set -o "$work/expected.wav" bell.bmp >/dev/null
frames=$(sox --i -s "$work/bell.wav")
expected=$(sox --i -s "$work/expected.wav")
echo "frames: $frames (a render: $expected)"
[[ "$frames" == "$expected" && "$frames" -gt 0 ]]
cmp "$work/bell.wav" "$work/expected.wav"
echo "the dropped file is the sound Start writes"

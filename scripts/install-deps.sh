#!/usr/bin/env bash
# Installs the Debian 12 packages that Ondulo needs to build and run; with --test, also what
# the test suite needs (a PulseAudio server for the playback test, a JACK server and its
# example clients for the MIDI tests and the benchmark, lilv, the LV2 validators and jalv for
# the plugin's tests, FluidSynth, FFmpeg and Python's soundfile to play and measure the
# instruments, loops and loudness written, an X server, a window manager and xdotool to drag
# the sound out of the window, clang for the fuzzers,
# Valgrind, clang-format, the desktop-file and AppStream validators, the packaging tools, lintian); with
# --package, what building the Debian package needs.
# Run as root.
set -euo pipefail

packages=(
    build-essential cmake
    qt6-base-dev qt6-base-dev-tools libgl-dev libsndfile1-dev pkg-config
    qt6-translations-l10n libpulse-dev libtag1-dev librtmidi-dev libkissfft-dev libeigen3-dev
    fonts-paratype lv2-dev libebur128-dev qt6-tools-dev qt6-l10n-tools
)
# Packaging: dpkg-shlibdeps reads the dependencies off the binaries, file finds them.
packaging=(dpkg-dev file)
if [[ "${1:-}" == "--test" ]]; then
    packages+=(pulseaudio pulseaudio-utils clang-14 libclang-rt-14-dev clang-format-14 valgrind
               desktop-file-utils appstream lintian python3-mutagen dbus-daemon jackd2
               libjack-jackd2-dev libxcb-damage0-dev liblilv-dev sordi jalv
               fluidsynth ffmpeg python3-soundfile xvfb openbox xdotool x11-utils sox
               "${packaging[@]}")
elif [[ "${1:-}" == "--package" ]]; then
    packages+=("${packaging[@]}")
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

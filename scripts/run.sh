#!/usr/bin/env bash
# Installs what is needed, builds Ondulo and starts it in the current folder, where it keeps
# default.set, default.bmp and default.wav.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
(cd "$root" && cmake --preset run && cmake --build --preset run -j"$(nproc)" --target ondulo ondulo-render)
exec "$root/build/src/ondulo" "$@"

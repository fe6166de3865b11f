#!/usr/bin/env bash
# Installs what is needed, builds Ondulo for release and writes the Debian package
# dist/ondulo_<version>_amd64.deb through CPack.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --package
(cd "$root" && cmake --preset package && cmake --build --preset package -j"$(nproc)")
mkdir -p "$root/dist"
(cd "$root/build-package" && cpack -G DEB -B "$root/dist")
rm -rf "$root/dist/_CPack_Packages"
ls "$root"/dist/*.deb

#!/usr/bin/env bash
# Builds the Debian package from the build folder, unpacks it, checks what it installs and
# what it depends on, and renders a small case with the unpacked ondulo-render: its bytes must
# equal those of the build's.
# Usage: test_package.sh BUILD_DIR BUILT_RENDER CORPUS_DIR
set -euo pipefail
build=$1
built_render=$2
corpus=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/dist" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
deb=$(ls "$work"/dist/ondulo_*_amd64.deb)
echo "package: $(basename "$deb")"
dpkg-deb -x "$deb" "$work/root"

for file in usr/bin/ondulo usr/bin/ondulo-render \
    usr/share/applications/org.example.ondulo.desktop \
    usr/share/metainfo/org.example.ondulo.metainfo.xml \
    usr/share/icons/hicolor/16x16/apps/org.example.ondulo.png \
    usr/share/icons/hicolor/256x256/apps/org.example.ondulo.png \
    usr/share/man/man1/ondulo.1.gz usr/share/man/man1/ondulo-render.1.gz \
    usr/share/doc/ondulo/copyright usr/share/doc/ondulo/changelog.gz \
    usr/lib/lv2/ondulo.lv2/manifest.ttl usr/lib/lv2/ondulo.lv2/ondulo.ttl \
    usr/lib/lv2/ondulo.lv2/presets.ttl usr/lib/lv2/ondulo.lv2/ondulo_lv2.so; do
    [[ -f "$work/root/$file" ]] || { echo "missing from the package: $file"; exit 1; }
done
# The library of sounds: at least 40 pairs of settings and picture.
pairs=0
for set in "$work"/root/usr/share/ondulo/library/*/*.set; do
    [[ -f "${set%.set}.bmp" ]] && pairs=$((pairs + 1))
done
(( pairs >= 40 )) || { echo "the library holds $pairs sounds, not 40 or more"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for needed in fonts-paratype qt6-translations-l10n libqt6widgets6 libqt6dbus6 libpulse0 librtmidi6 libsndfile1 libkissfft-float; do
    [[ "$depends" == *"$needed"* ]] || { echo "Depends lacks $needed: $depends"; exit 1; }
done
desktop-file-validate "$work/root/usr/share/applications/org.example.ondulo.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.example.ondulo.metainfo.xml" >/dev/null
zcat "$work/root/usr/share/man/man1/ondulo-render.1.gz" | grep -q '^\.SH EXIT STATUS'
# The plugin's bundle as installed: valid (no error, no warning, Turtle that sord reads), and
# with no Qt in it.
ttl=("$work"/root/usr/lib/lv2/ondulo.lv2/*.ttl)
report=$(lv2_validate "${ttl[@]}" 2>&1)
if ! grep -q 'Found 0 errors' <<<"$report" || grep -qi '^warning' <<<"$report"; then
    echo "$report"
    exit 1
fi
report=$(sord_validate $(find /usr/lib/lv2 -name '*.ttl') "${ttl[@]}" 2>&1)
grep -q 'Found 0 errors' <<<"$report" || { echo "$report"; exit 1; }
if objdump -p "$work/root/usr/lib/lv2/ondulo.lv2/ondulo_lv2.so" | grep -q 'NEEDED.*Qt'; then
    echo "the plugin links Qt"
    exit 1
fi
# Debian's own checks of a package: an error or a warning fails.
if ! report=$(lintian --fail-on error,warning "$deb" 2>&1); then
    echo "lintian finds fault with the package:"
    echo "$report"
    exit 1
fi

mkdir "$work/case"
cd "$work/case"
cp "$corpus/fuzz_settings_render/stereo8.set" default.set
cp "$corpus/fuzz_bitmap/rle8.bmp" bell.bmp
"$built_render" --output built.wav bell.bmp >/dev/null
"$work/root/usr/bin/ondulo-render" --output packaged.wav bell.bmp >/dev/null
cmp built.wav packaged.wav
echo "the packaged ondulo-render writes the build's bytes"

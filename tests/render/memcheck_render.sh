#!/usr/bin/env bash
# Renders every seed picture and every seed settings file of the fuzz corpora with
# ondulo-render under Valgrind's memcheck. A refusal (exit 1) is fine; any read of memory that
# was never written, or any other memcheck error, fails (exit 99 from valgrind).
# Usage: memcheck_render.sh VALGRIND ONDULO_RENDER CORPUS_DIR
set -uo pipefail
valgrind=$1
render=$2
corpus=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

check() {
    "$valgrind" -q --error-exitcode=99 --errors-for-leak-kinds=none "$render" --output "$work/out.wav" "$@" \
        >/dev/null 2>"$work/log"
    local code=$?
    if ((code != 0 && code != 1)); then
        echo "memcheck failed (exit $code): ondulo-render $*"
        cat "$work/log"
        exit 1
    fi
}

cp "$corpus/fuzz_settings_render/rate8000.set" default.set
for picture in "$corpus"/fuzz_bitmap/*; do
    cp "$picture" picture.bmp
    check picture.bmp
done
cp "$corpus/fuzz_bitmap/1bit.bmp" picture.bmp
for settings in "$corpus"/fuzz_settings_render/*; do
    check --settings "$settings" picture.bmp
done
echo "memcheck clean"

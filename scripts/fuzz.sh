#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UndefinedBehaviorSanitizer) and
# runs each for FUZZ_SECONDS (60 by default) from its committed seeds. A crash, a sanitizer
# report, a leak or a hang fails the script; the input that did it is kept in build-fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$root/build-fuzz"

(cd "$root" && cmake --preset fuzz)
# FUZZ_TARGETS picks some of them.
targets=(${FUZZ_TARGETS:-fuzz_text2int fuzz_settings_render fuzz_bitmap fuzz_sound})
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
    mkdir -p "$work/$target"
    echo "fuzzing $target for ${seconds}s"
    if ! (cd "$work" && QT_QPA_PLATFORM=offscreen "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$build/$target-" \
        "$work/$target" "$root/fuzz/corpus/$target" >"$work/$target.log" 2>&1); then
        tail -n 60 "$work/$target.log"
        echo "$target failed; the input is in $build/" >&2
        exit 1
    fi
    grep -E '^Done [0-9]+ runs' "$work/$target.log" | sed "s/^/$target: /"
done

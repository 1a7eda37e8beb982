#!/usr/bin/env bash
# Fuzzes every reader of outside bytes (preset files, the core's state, the LV2 face's messages,
# the renderer's audio input): configures a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer in BUILD_DIR, builds the fuzzers, runs each for SECONDS seconds on a
# copy of its seed corpus and fails on any finding (crash, sanitizer report, leak, timeout).
# A finding is kept in BUILD_DIR/fuzz-findings/ for reproduction:
#   BUILD_DIR/fuzz/presets_fuzzer BUILD_DIR/fuzz-findings/presets_fuzzer-crash-...
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build=$1
seconds=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)

cmake -S "$source_dir" -B "$build" -G Ninja \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DK27_BUILD_FUZZ=ON -DK27_BUILD_TESTS=OFF \
    -DK27_SANITIZE=address,undefined
# Each target with its seed corpus folder.
targets=(presets_fuzzer:corpus preset_bytes_fuzzer:corpus state_fuzzer:corpus-state
         lv2_messages_fuzzer:corpus-lv2 \
         audio_input_fuzzer:corpus-audio)
cmake --build "$build" --target "${targets[@]%%:*}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/fuzz-findings"

failed=0
for entry in "${targets[@]}"; do
    target=${entry%%:*}
    corpus=${entry#*:}
    rm -rf "$work/corpus" && mkdir -p "$work/corpus"
    cp "$source_dir/fuzz/$corpus"/* "$work/corpus/"
    status=0
    "$build/fuzz/$target" "$work/corpus" \
        -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$target-" 2>&1 |
        tee "$work/log" || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
    echo "$target: ${runs:-0} executions in ${seconds} s, exit status ${status}"
    if [ "$status" -ne 0 ] || grep -q -e '^==[0-9]*==ERROR' -e 'runtime error:' "$work/log"; then
        echo "$target: FINDING, see $build/fuzz-findings/" >&2
        failed=1
    fi
done
exit $failed

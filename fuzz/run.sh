#!/usr/bin/env bash
# Fuzzes the preset-file readers: configures a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer in BUILD_DIR, builds the fuzzers, runs them for SECONDS seconds on a
# copy of fuzz/corpus and fails on any finding (crash, sanitizer report, leak, timeout).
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
cmake --build "$build" --target presets_fuzzer preset_bytes_fuzzer

# The time is shared between the fuzzers: the effect's file readers and the memory readers.
each=$(( seconds / 2 > 0 ? seconds / 2 : 1 ))
status=0
for fuzzer in presets_fuzzer preset_bytes_fuzzer; do
    work=$(mktemp -d)
    mkdir -p "$work/corpus" "$build/fuzz-findings"
    cp "$source_dir"/fuzz/corpus/* "$work/corpus/"
    rc=0
    "$build/fuzz/$fuzzer" "$work/corpus" \
        -max_total_time="$each" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$fuzzer-" 2>&1 |
        tee "$work/log" || rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
    echo "$fuzzer: ${runs:-0} executions in ${each} s, exit status ${rc}"
    if [ "$rc" -ne 0 ] || grep -q -e '^==[0-9]*==ERROR' -e 'runtime error:' "$work/log"; then
        echo "$fuzzer: FINDING, see $build/fuzz-findings/" >&2
        status=1
    fi
    rm -rf "$work"
done
exit "$status"

#!/usr/bin/env bash
# Fuzzes the preset-file readers: configures a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer in BUILD_DIR, builds the fuzzer, runs it for SECONDS seconds on a
# copy of fuzz/corpus and fails on any finding (crash, sanitizer report, leak, timeout).
# A finding is kept in BUILD_DIR/fuzz-findings/ for reproduction:
#   BUILD_DIR/fuzz/presets_fuzzer BUILD_DIR/fuzz-findings/crash-...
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
cmake --build "$build" --target presets_fuzzer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$build/fuzz-findings"
cp "$source_dir"/fuzz/corpus/* "$work/corpus/"

status=0
"$build/fuzz/presets_fuzzer" "$work/corpus" \
    -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/" 2>&1 | tee "$work/log" ||
    status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -n 1)
echo "presets_fuzzer: ${runs:-0} executions in ${seconds} s, exit status ${status}"
if [ "$status" -ne 0 ] || grep -q -e '^==[0-9]*==ERROR' -e 'runtime error:' "$work/log"; then
    echo "presets_fuzzer: FINDING, see $build/fuzz-findings/" >&2
    exit 1
fi

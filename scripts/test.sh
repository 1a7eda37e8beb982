#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test suite:
#   1. AddressSanitizer + UndefinedBehaviorSanitizer build, all suites
#      (the X11 ones against an Xvfb server this script starts);
#   2. ThreadSanitizer build, the threaded suites;
#   3. the fuzzers of every reader of outside bytes, each for a bounded time.
# Prints each runner's summary and a total line at the end; exits non-zero on any failure.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh" || exit 1

jobs=$(nproc)
fuzz_seconds=${K27_FUZZ_SECONDS:-30} # per fuzz target
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
export CTEST_OUTPUT_ON_FAILURE=1

passed=0
failed=0
status=0
logdir=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$logdir"
}
trap cleanup EXIT

# Runs ctest with the given arguments and adds its counts to the totals.
run_ctest() {
    local log="$logdir/ctest-$RANDOM.log"
    ctest --timeout 900 "$@" 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [ -n "$line" ]; then
        local total fail
        fail=$(echo "$line" | sed -E 's/.*passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
        total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
        passed=$((passed + total - fail))
        failed=$((failed + fail))
    elif ! grep -q 'No tests were found' "$log"; then
        failed=$((failed + 1))
    fi
    [ "$rc" -eq 0 ] || status=1
}

build() { # build DIR [cmake args...]
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null && cmake --build "$dir" -j"$jobs"
}

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
if build "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DK27_TRACE=ON \
    -DK27_SANITIZE=address,undefined; then
    run_ctest --test-dir "$root/build/asan" -LE x11 -j"$jobs"

    echo "== X11 suites under Xvfb"
    # Xvfb writes its display number to the pipe once it accepts connections; the read waits
    # for that line (or for Xvfb to end), and gives up only after a time only a hang takes.
    mkfifo "$logdir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$logdir/display" \
        >"$logdir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    display=""
    read -r -t 120 display <"$logdir/display" || echo "test: Xvfb did not start (see below)"
    [ -n "$display" ] || cat "$logdir/xvfb.log"
    export DISPLAY=":$display"
    run_ctest --test-dir "$root/build/asan" -L x11 -j1
    unset DISPLAY
else
    echo "test: the sanitizer build failed"
    status=1
    failed=$((failed + 1))
fi

echo "== ThreadSanitizer build (threaded suites)"
if build "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK27_TRACE=ON \
    -DK27_SANITIZE=thread; then
    run_ctest --test-dir "$root/build/tsan" -L tsan -j1
else
    echo "test: the ThreadSanitizer build failed"
    status=1
    failed=$((failed + 1))
fi

if [ -x "$root/fuzz/run.sh" ]; then
    echo "== Fuzzing every reader of outside bytes, ${fuzz_seconds}s per target"
    if "$root/fuzz/run.sh" "$root/build/fuzz" "$fuzz_seconds"; then
        passed=$((passed + 1))
    else
        echo "test: the fuzzer found a fault (see above)"
        failed=$((failed + 1))
        status=1
    fi
fi

echo
echo "Total: $passed passed, $failed failed"
exit $status

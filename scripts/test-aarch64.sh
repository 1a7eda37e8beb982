#!/usr/bin/env bash
# Cross-builds K27 for aarch64 (64-bit Arm Linux): the engine and its suites,
# the plug-in (K27.so) and the renderer (k27-render). Then, under qemu-user:
#   - the engine suites; their fingerprint test renders impulse responses of
#     four programs through glides and odd blocks and compares them with the
#     ones taken on x86-64, bit for bit;
#   - k27-render with the aarch64 K27.so on the impulse response of a few
#     factory programs, compared sample for sample with the same render by an
#     x86-64 build of both.
#
#   scripts/test-aarch64.sh
#
# Installs what it needs: Debian's cross compiler, qemu-user and GoogleTest's
# sources on the host, and an arm64 sysroot with the -dev packages in
# build/aarch64-sysroot (scripts/aarch64-sysroot.sh: the host's packages stay
# as they are). Builds go to build/aarch64-full and build/aarch64-x86ref. Not part
# of the two commands; exits non-zero when a build, a suite or a comparison
# fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if [ $# -gt 0 ]; then
    echo "usage: $0" >&2
    exit 2
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
apt_install() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "test-aarch64: installing ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

apt_install g++-aarch64-linux-gnu qemu-user cmake ninja-build googletest pkg-config python3
echo "== arm64 sysroot"
sysroot="$($sudo "$root/scripts/aarch64-sysroot.sh")"
jobs=$(nproc)
build="$root/build/aarch64-full"
ref="$root/build/aarch64-x86ref"

echo "== cross build (aarch64)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
    -DK27_AARCH64_SYSROOT="$sysroot" -DCMAKE_BUILD_TYPE=Release \
    -DK27_GTEST_SOURCE=/usr/src/googletest -DK27_ENGINE_ONLY=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target k27_engine_tests k27_engine_alloc_tests K27 k27-render

echo "== x86-64 build of the plug-in and the renderer, for the comparison"
cmake -S "$root" -B "$ref" -G Ninja -DCMAKE_BUILD_TYPE=Release -DK27_BUILD_TESTS=OFF >/dev/null
cmake --build "$ref" -j"$jobs" --target K27 k27-render

qemu=(qemu-aarch64 -L "$sysroot")
status=0
for suite in k27_engine_tests k27_engine_alloc_tests; do
    echo "== $suite (aarch64, qemu-user)"
    "${qemu[@]}" "$build/tests/engine/$suite" --gtest_brief=1 || status=1
done

echo "== k27-render: impulse responses, aarch64 against x86-64"
file "$build/plugin/K27.so" "$build/tools/render/k27-render"
out="$build/impulses"
rm -rf "$out"
mkdir -p "$out"
# Program numbers as the editor shows them; the last render also sets a long,
# deeply modulated tail at 48 kHz.
renders=("--program 1" "--program 17" "--program 64"
    "--program 100 --rate 48000 --param 8=1 --param 14=1")
i=0
for args in "${renders[@]}"; do
    i=$((i + 1))
    # shellcheck disable=SC2086
    "${qemu[@]}" "$build/tools/render/k27-render" -q --plugin "$build/plugin/K27.so" $args \
        --tail 1.5 --format float --impulse "$out/arm-$i.wav" || status=1
    # shellcheck disable=SC2086
    "$ref/tools/render/k27-render" -q --plugin "$ref/plugin/K27.so" $args \
        --tail 1.5 --format float --impulse "$out/x86-$i.wav" || status=1
    if python3 - "$out/arm-$i.wav" "$out/x86-$i.wav" <<'PY'; then
import struct, sys

def samples(path):
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path
    pos, fmt, body = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if tag == b"fmt ":
            fmt = data[pos + 8:pos + 24]
        elif tag == b"data":
            body = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    code, channels, rate, _, _, bits = struct.unpack("<HHIIHH", fmt)
    assert code in (3, 0xFFFE) and channels == 2 and bits == 32, (path, code, channels, bits)
    return rate, body

arm, x86 = samples(sys.argv[1]), samples(sys.argv[2])
frames = len(x86[1]) // 8
if arm != x86 or frames == 0:
    print(f"  differ: {len(arm[1]) // 8} and {frames} frames at {arm[0]} and {x86[0]} Hz")
    sys.exit(1)
print(f"  {frames} frames at {x86[0]} Hz, equal bit for bit")
PY
        echo "  render $i ($args): aarch64 = x86-64"
    else
        echo "  render $i ($args): aarch64 and x86-64 differ"
        status=1
    fi
done

if [ "$status" -eq 0 ]; then
    echo "test-aarch64: the engine suites pass on aarch64 and its renders equal x86-64's"
else
    echo "test-aarch64: a build, a suite or a comparison failed on aarch64"
fi
exit $status

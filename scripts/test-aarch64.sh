#!/usr/bin/env bash
# Cross-builds K27 for aarch64 (64-bit Arm Linux) and runs the engine suites
# under qemu-user. Among them, the fingerprint suite renders impulse responses
# and compares them with those taken on x86-64, bit for bit.
#
#   scripts/test-aarch64.sh          the engine and its suites (GoogleTest built
#                                    from /usr/src/googletest)
#   scripts/test-aarch64.sh --full   also the plug-in, the renderer and everything
#                                    else: adds arm64 as a dpkg architecture and
#                                    installs the arm64 -dev packages of cairo,
#                                    X11, libsndfile, FFTW and fontconfig. Those
#                                    must match the amd64 versions installed, so
#                                    apt may upgrade amd64 packages on the way.
#
# Not part of the two commands; the build goes to build/aarch64 (or
# build/aarch64-full). Exits non-zero when a build or a suite fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

full=0
case "${1:-}" in
"") ;;
--full) full=1 ;;
*)
    echo "usage: $0 [--full]" >&2
    exit 2
    ;;
esac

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

apt_install g++-aarch64-linux-gnu qemu-user cmake ninja-build googletest
sysroot=/usr/aarch64-linux-gnu
jobs=$(nproc)

configure_args=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake"
    -DCMAKE_BUILD_TYPE=Release -DK27_GTEST_SOURCE=/usr/src/googletest)
targets=(k27_engine_tests k27_engine_alloc_tests)
if [ "$full" -eq 1 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        $sudo dpkg --add-architecture arm64
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    fi
    apt_install libcairo2-dev:arm64 libx11-dev:arm64 libxtst-dev:arm64 libsndfile1-dev:arm64 \
        libfftw3-dev:arm64 libfontconfig-dev:arm64
    export PKG_CONFIG_LIBDIR=/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig
    build="$root/build/aarch64-full"
    targets=(all)
else
    build="$root/build/aarch64"
    configure_args+=(-DK27_ENGINE_ONLY=ON)
fi

cmake -S "$root" -B "$build" "${configure_args[@]}" >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

status=0
for suite in k27_engine_tests k27_engine_alloc_tests; do
    echo "== $suite (aarch64, qemu-user)"
    qemu-aarch64 -L "$sysroot" "$build/tests/engine/$suite" --gtest_brief=1 || status=1
done
if [ "$full" -eq 1 ]; then
    file "$build/plugin/K27.so" "$build/tools/render/k27-render"
fi
if [ "$status" -eq 0 ]; then
    echo "test-aarch64: the engine suites pass on aarch64"
else
    echo "test-aarch64: an engine suite failed on aarch64"
fi
exit $status

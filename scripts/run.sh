#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the plug-in and the renderer, installs
# the plug-in into ~/.vst (where Linux hosts look), and renders the demo:
# dry signals of our own through contrasting factory programs, with plots,
# into ./demo/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DK27_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target K27 k27-render k27-demo-signals

plugin=$(find "$build" -name K27.so -type f | head -n 1)
mkdir -p "$HOME/.vst"
install -m 644 "$plugin" "$HOME/.vst/K27.so"
echo "Installed the plug-in: $HOME/.vst/K27.so"

K27_BUILD_DIR="$build" "$root/tools/render/demo.sh" "$root/demo"
